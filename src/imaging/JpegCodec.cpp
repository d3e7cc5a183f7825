/*
 * Wraps the JPEG decompressor and compressor into whole-picture calls, and adds nearest-neighbour
 * scaling of RGB rasters. Decoding must go readHeader, start, one readRow per row, then finish.
 * Encoding writes every row in order before finish returns the file bytes.
 */
#include "imaging/JpegCodec.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "imaging/JpegCompressor.h"
#include "imaging/JpegDecompressor.h"
#include "imaging/PointSampling.h"

namespace bildheber {

JpegHeader readJpegHeader(std::string_view fileBytes) {
    // An empty file yields a default header without creating a decompressor.
    if (fileBytes.empty()) {
        return JpegHeader{};
    }
    JpegDecompressor decompressor(fileBytes);
    return decompressor.readHeader();
}

RgbRaster decodeJpeg(std::string_view fileBytes) {
    JpegDecompressor decompressor(fileBytes);
    decompressor.readHeader();
    decompressor.start();
    RgbRaster raster(decompressor.width(), decompressor.height());
    for (int y = 0; y < raster.height; ++y) {
        decompressor.readRow(raster.row(y));
    }
    decompressor.finish();
    return raster;
}

RgbRaster scaleNearest(const RgbRaster& source, int width, int height) {
    if (source.empty()) {
        return RgbRaster{};  // nothing to sample from
    }
    // Negative sizes are clamped to zero, which gives an empty raster.
    RgbRaster target(std::max(width, 0), std::max(height, 0));
    if (target.empty()) {
        return target;
    }
    // The column offsets are the same for every row, so they are computed once.
    const auto columnOffsets = sourceColumnOffsets(source.width, target.width);
    // -1 matches no source row, so the first target row is always sampled and the copy never reads
    // row -1.
    int sampledRow = -1;
    for (int y = 0; y < target.height; ++y) {
        const int sourceRow = sourceIndexFor(y, source.height, target.height);
        if (sourceRow == sampledRow) {
            // Enlarging repeats the row just made.
            std::memcpy(target.row(y), target.row(y - 1), target.rowBytes());
        } else {
            sampleRow(source.row(sourceRow), columnOffsets, target.row(y));
        }
        sampledRow = sourceRow;
    }
    return target;
}

std::string encodeJpeg(const RgbRaster& raster, bool progressive) {
    if (raster.empty()) {
        return {};
    }
    // A pixel buffer whose size is not rowBytes times height is refused before any row is handed
    // to the compressor.
    if (raster.pixels.size() != raster.rowBytes() * static_cast<std::size_t>(raster.height)) {
        throw std::invalid_argument("encodeJpeg: raster size does not match its pixel count");
    }
    JpegCompressor compressor(raster.width, raster.height, progressive);
    for (int y = 0; y < raster.height; ++y) {
        compressor.writeRow(raster.row(y));
    }
    return compressor.finish();
}

}  // namespace bildheber
