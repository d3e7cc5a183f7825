# bildheber_layer(TARGET FOLDER [BUILT_ON...]): checks, whenever a file of src/FOLDER changes,
# that the files of FOLDER include project headers only of FOLDER and the BUILT_ON folders.
# A library finds all of them under src/ ("imaging/JpegCodec.h"), so without this check a header
# of a higher layer would compile and only the link, if at all, would complain.
function(bildheber_layer target folder)
  set(allowed ${folder} ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  string(REPLACE "/" "_" name ${folder})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/layers/${name}.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${CMAKE_CURRENT_SOURCE_DIR} -DFOLDER=${folder}
      "-DALLOWED=${allowed}" -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayer.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/CheckLayer.cmake
    COMMENT "Checking what src/${folder} includes"
    VERBATIM)
  add_custom_target(${target}_layer DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layer)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()
