# cmake -DSOURCE_ROOT=src -DFOLDER=job -DALLOWED="job;upload;..." -DSTAMP=file -P CheckLayer.cmake
# Fails when a file of SOURCE_ROOT/FOLDER includes a project header ("folder/Header.h") whose
# folder is not in ALLOWED; system and library headers (<...>) are not looked at.
cmake_minimum_required(VERSION 3.25)

file(GLOB files ${SOURCE_ROOT}/${FOLDER}/*.h ${SOURCE_ROOT}/${FOLDER}/*.cpp)
set(violations "")
foreach(file IN LISTS files)
  file(STRINGS ${file} includes REGEX "^#include \"[^\"]+/[^\"/]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"(.+)/[^/]+\".*$" "\\1" included_folder "${line}")
    if(NOT included_folder IN_LIST ALLOWED)
      file(RELATIVE_PATH shown ${SOURCE_ROOT} ${file})
      string(APPEND violations "\n  ${shown}: ${line}")
    endif()
  endforeach()
endforeach()
if(violations)
  string(REPLACE ";" ", " built_on "${ALLOWED}")
  message(FATAL_ERROR "src/${FOLDER} may include headers of ${built_on} only:${violations}")
endif()
file(WRITE ${STAMP} "")
