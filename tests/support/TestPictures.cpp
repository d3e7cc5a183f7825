#include "support/TestPictures.h"

#include <fstream>

#include "imaging/JpegCodec.h"

namespace bildheber::test {

std::string writeJpegFile(const std::filesystem::path& path, int width, int height) {
    RgbRaster raster(width, height);
    for (std::size_t i = 0; i < raster.pixels.size(); ++i) {
        raster.pixels[i] = static_cast<std::uint8_t>((i * 7) % 251);
    }
    std::ofstream(path, std::ios::binary) << encodeJpeg(raster, false);
    return path.string();
}

RgbRaster redAndBlue(int width, int height) {
    RgbRaster raster(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            raster.row(y)[x * 3] = x < width / 2 ? 255 : 0;
            raster.row(y)[x * 3 + 2] = x < width / 2 ? 0 : 255;
        }
    }
    return raster;
}

}  // namespace bildheber::test
