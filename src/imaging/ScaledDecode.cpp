#include "imaging/ScaledDecode.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/JpegDecompressor.h"
#include "imaging/PointSampling.h"

namespace bildheber {
namespace {

class RasterCollector : public ScaledRowSink {
  public:
    explicit RasterCollector(ScaledPicture& picture) : picture_(picture) {}

    void begin(const JpegHeader& header, PixelSize size) override {
        picture_.header = header;
        size_ = size;
        picture_.raster.width = size.width;
        picture_.raster.height = size.height;
    }
    // The raster is made with the first row, so that a picture handed on whole is not held twice.
    void row(const std::uint8_t* rgb) override {
        if (nextRow_ == 0) {
            picture_.raster = RgbRaster(size_.width, size_.height);
        }
        std::memcpy(picture_.raster.row(nextRow_++), rgb, picture_.raster.rowBytes());
    }
    void picture(RgbRaster&& whole) override { picture_.raster = std::move(whole); }

  private:
    ScaledPicture& picture_;
    PixelSize size_;
    int nextRow_ = 0;
};

// The rows of a picture stored as seen, handed on as they are decoded: only the scaled row is held.
void sampleAsStored(JpegDecompressor& decompressor, PixelSize size, ScaledRowSink& sink) {
    const int sourceHeight = decompressor.height();
    const bool anyPixels = size.width > 0 && size.height > 0;
    const auto columnOffsets = sourceColumnOffsets(decompressor.width(), size.width);
    std::vector<std::uint8_t> sourceRow(static_cast<std::size_t>(decompressor.width()) * 3);
    std::vector<std::uint8_t> targetRow(static_cast<std::size_t>(size.width) * 3);
    int targetY = 0;
    // Every source row is decoded, also after the last one sampled and for an empty target, so
    // that errors and warnings arise as in a full decode.
    for (int sourceY = 0; sourceY < sourceHeight; ++sourceY) {
        if (!anyPixels || targetY == size.height ||
            sourceIndexFor(targetY, sourceHeight, size.height) != sourceY) {
            decompressor.skipRow();
            continue;
        }
        decompressor.readRow(sourceRow.data());
        sampleRow(sourceRow.data(), columnOffsets, targetRow.data());
        // Enlarging repeats the row.
        do {
            sink.row(targetRow.data());
            ++targetY;
        } while (targetY < size.height &&
                 sourceIndexFor(targetY, sourceHeight, size.height) == sourceY);
    }
}

// A turned or mirrored picture: a target row may need pixels of every source row, so the scaled
// picture (at most the upload's 1024 x 1024) is filled as the source rows are decoded, each
// source pixel copied straight to its places. The full-size picture is never held. With the
// sides swapped, a target column takes its pixels from one source row.
RgbRaster sampleTurned(JpegDecompressor& decompressor, Orientation orientation, PixelSize size) {
    const OrientationMapping mapping = mappingOf(orientation);
    const int storedWidth = decompressor.width();
    const int storedHeight = decompressor.height();
    // Lines of the target that one source row feeds (rows, or columns when the sides swap), and
    // the target positions along such a line, each with the source column it copies.
    const int lineCount = mapping.swapsSides ? size.width : size.height;
    const int lineLength = mapping.swapsSides ? size.height : size.width;
    const auto mirrored = [](bool mirror, int index, int extent) {
        return mirror ? extent - 1 - index : index;
    };
    std::vector<int> sourceRowOfLine(static_cast<std::size_t>(lineCount));
    for (int line = 0; line < lineCount; ++line) {
        sourceRowOfLine[static_cast<std::size_t>(line)] = mirrored(
            mapping.mirrorsRows, sourceIndexFor(line, storedHeight, lineCount), storedHeight);
    }
    std::vector<std::size_t> sourceOffsetAlongLine(static_cast<std::size_t>(lineLength));
    for (int along = 0; along < lineLength; ++along) {
        sourceOffsetAlongLine[static_cast<std::size_t>(along)] =
            static_cast<std::size_t>(mirrored(mapping.mirrorsColumns,
                                              sourceIndexFor(along, storedWidth, lineLength),
                                              storedWidth)) *
            3;
    }
    // Where a step along a line and a step to the next line go in the target raster.
    RgbRaster target(size.width, size.height);
    const std::size_t alongStep = mapping.swapsSides ? target.rowBytes() : 3;
    const std::size_t lineStep = mapping.swapsSides ? 3 : target.rowBytes();

    // The lines in the order their source rows are decoded (mirrored rows run backwards).
    const int firstLine = mapping.mirrorsRows ? lineCount - 1 : 0;
    const int lineDirection = mapping.mirrorsRows ? -1 : 1;
    int nextLine = 0;  // counts the lines done
    std::vector<std::uint8_t> sourceRow(static_cast<std::size_t>(storedWidth) * 3);
    for (int sourceY = 0; sourceY < storedHeight; ++sourceY) {
        const auto lineAt = [&](int done) { return firstLine + lineDirection * done; };
        if (target.empty() || nextLine == lineCount ||
            sourceRowOfLine[static_cast<std::size_t>(lineAt(nextLine))] != sourceY) {
            decompressor.skipRow();
            continue;
        }
        decompressor.readRow(sourceRow.data());
        for (; nextLine < lineCount &&
               sourceRowOfLine[static_cast<std::size_t>(lineAt(nextLine))] == sourceY;
             ++nextLine) {
            std::uint8_t* out =
                target.pixels.data() + static_cast<std::size_t>(lineAt(nextLine)) * lineStep;
            for (const std::size_t offset : sourceOffsetAlongLine) {
                std::memcpy(out, sourceRow.data() + offset, 3);
                out += alongStep;
            }
        }
    }
    return target;
}

}  // namespace

void decodeScaled(std::string_view fileBytes,
                  const std::function<PixelSize(const JpegHeader&)>& targetSize,
                  ScaledRowSink& sink) {
    if (fileBytes.empty()) {
        // readJpegHeader does not parse zero bytes; the size rule decides what that means.
        targetSize(JpegHeader{});
    }
    JpegHeader header;
    PixelSize size;
    RgbRaster turned;
    {
        JpegDecompressor decompressor(fileBytes);
        header = decompressor.readHeader();
        size = targetSize(header);
        size.width = std::max(size.width, 0);
        size.height = std::max(size.height, 0);
        decompressor.start();
        if (header.orientation == Orientation::AsStored) {
            sink.begin(header, size);
            sampleAsStored(decompressor, size, sink);
            decompressor.finish();
            sink.sourceDecoded();
            return;
        }
        turned = sampleTurned(decompressor, header.orientation, size);
        decompressor.finish();
    }
    // A turned picture is handed on whole once the decoder's memory has been given back and the
    // file's bytes may go: the sink (the encoder) then takes its memory in their place, not
    // beside them and the scaled picture.
    sink.sourceDecoded();
    sink.begin(header, size);
    if (!turned.empty()) {
        sink.picture(std::move(turned));
    }
}

ScaledPicture decodeScaled(std::string_view fileBytes,
                           const std::function<PixelSize(const JpegHeader&)>& targetSize) {
    ScaledPicture picture;
    RasterCollector collector(picture);
    decodeScaled(fileBytes, targetSize, collector);
    return picture;
}

}  // namespace bildheber
