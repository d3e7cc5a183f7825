#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/RgbRaster.h"
#include "ui/form/FormLayout.h"

namespace bildheber::win32 {

// The preview's picture, held as a device-independent bitmap for drawing. A JPEG file is decoded
// only when it is first drawn and then kept for the repaints: queueing many photos costs a header
// each, and only the one shown is decoded.
class PreviewPicture {
  public:
    // A JPEG file whose header has been read; decoded, turned upright, when first drawn.
    void setJpegFile(std::string bytes);
    void setPicture(const RgbRaster& picture);
    void clear();

    // Whether the picture is held decoded, ready to draw.
    bool isDecoded() const { return !bgr_.empty(); }
    // Draws the picture scaled into `place`, point-sampled; nothing when there is none or its
    // data cannot be decoded.
    void draw(HDC dc, const Bounds& place);

  private:
    void decode();

    std::string jpeg_;               // not yet decoded
    std::vector<std::uint8_t> bgr_;  // rows of blue, green, red, each padded to four bytes
    int width_ = 0;
    int height_ = 0;
};

}  // namespace bildheber::win32
