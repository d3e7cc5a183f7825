#pragma once

#include <filesystem>
#include <string>

#include "imaging/RgbRaster.h"

namespace bildheber::test {

// Writes a baseline JPEG of the given size with a varied pattern, as the program's own encoder
// makes it, and returns its path.
std::string writeJpegFile(const std::filesystem::path& path, int width = 64, int height = 48);

// w x h pixels, the left half red, the right half blue: where a picture lands shows by colour.
RgbRaster redAndBlue(int width, int height);

}  // namespace bildheber::test
