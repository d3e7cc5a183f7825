#pragma once

#include <string_view>

#include "imaging/Orientation.h"

namespace bildheber {

// Whether an APP1 segment's data (the bytes after its length field) is Exif data.
bool isExifSegment(std::string_view app1Data);

// The orientation named by an APP1 segment's data (the bytes after its length field): "Exif\0\0",
// a TIFF header ("II" little-endian or "MM" big-endian, 42, the offset of the first directory
// from the "II"/"MM"), and in that first directory the first entry tagged 0x0112, of type SHORT,
// count 1 and value 1 to 8. Anything else, also data cut short or pointing past its end, means
// AsStored: the tag only ever turns a picture, it never fails one.
Orientation exifOrientation(std::string_view app1Data);

}  // namespace bildheber
