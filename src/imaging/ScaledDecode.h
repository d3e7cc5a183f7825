#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "imaging/JpegHeader.h"
#include "imaging/PixelSize.h"
#include "imaging/RgbRaster.h"

namespace bildheber {

// Receives the rows of a picture scaled while it is decoded.
class ScaledRowSink {
  public:
    virtual ~ScaledRowSink() = default;
    // Called once, after the header has been read, with the size the rows will have.
    virtual void begin(const JpegHeader& header, PixelSize size) = 0;
    // Called for every target row, top to bottom; `rgb` holds size.width pixels and is valid only
    // during the call. Not called when a side of the size is 0.
    virtual void row(const std::uint8_t* rgb) = 0;
    // Called once every row of the file has been decoded; its bytes are not read after that. For
    // a turned picture this comes before begin(), so the sink may give them back before it takes
    // its own memory.
    virtual void sourceDecoded() {}
    // The whole scaled picture at once, in place of the rows, for a picture that had to be turned
    // (size.width x size.height, never empty). By default its rows are handed to row() in order.
    virtual void picture(RgbRaster&& whole) {
        for (int y = 0; y < whole.height; ++y) {
            row(whole.row(y));
        }
    }
};

// decodeJpeg, turned as seen (turnedAsSeen with the header's orientation), followed by
// scaleNearest to `targetSize(header)`, a size of the picture as seen; in one pass over the rows:
// every row is decoded, in order and with the same settings, so the codec's state (chroma
// upsampling, dithering) evolves exactly as in a full decode, but only the rows that point
// sampling selects are sampled. The rows are those of the plain way without the full-size picture
// ever being held; a picture stored as seen is handed on row by row, a turned one once its scaled
// picture is complete. Throws JpegError like readJpegHeader and decodeJpeg, and whatever
// `targetSize` or the sink throws.
void decodeScaled(std::string_view fileBytes,
                  const std::function<PixelSize(const JpegHeader&)>& targetSize,
                  ScaledRowSink& sink);

struct ScaledPicture {
    JpegHeader header;
    RgbRaster raster;
};

// decodeScaled with the rows collected in a raster.
ScaledPicture decodeScaled(std::string_view fileBytes,
                           const std::function<PixelSize(const JpegHeader&)>& targetSize);

}  // namespace bildheber
