#pragma once

#include <string>

#include "imaging/UploadSize.h"

namespace bildheber {

// The upload's bytes for a JPEG file held in memory: decoded, turned as seen (its EXIF
// orientation), point-sampled to uploadSize and encoded without any metadata, progressive exactly
// when the source is multi-scan. Empty when a side of the upload size is 0. Throws JpegError. The
// file's bytes are given back as soon as they have been decoded.
std::string reencodeForUpload(std::string fileBytes);

// Re-encodes the JPEG file `filename` at its upload size and appends the bytes to `stream` in
// one piece; progressive exactly when the source is multi-scan. On failure (JpegError, or
// std::system_error when the file cannot be read) nothing is appended.
void resizeJpg(const std::string& filename, std::string& stream);

}  // namespace bildheber
