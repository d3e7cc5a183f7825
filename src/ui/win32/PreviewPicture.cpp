#include "ui/win32/PreviewPicture.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "ui/form/PreviewPlacement.h"
#include "ui/win32/TopDownBitmap.h"

namespace bildheber::win32 {

void PreviewPicture::setJpegFile(std::string bytes) {
    clear();
    jpeg_ = std::move(bytes);
}

void PreviewPicture::setPicture(const RgbRaster& picture) {
    clear();
    // Device-independent bitmaps hold blue, green, red, each row padded to four bytes.
    const std::size_t stride = (picture.rowBytes() + 3) / 4 * 4;
    bgr_.assign(stride * static_cast<std::size_t>(std::max(picture.height, 0)), 0);
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* from = picture.row(y);
        std::uint8_t* to = bgr_.data() + static_cast<std::size_t>(y) * stride;
        for (std::size_t x = 0; x < static_cast<std::size_t>(picture.width); ++x) {
            to[x * 3] = from[x * 3 + 2];
            to[x * 3 + 1] = from[x * 3 + 1];
            to[x * 3 + 2] = from[x * 3];
        }
    }
    width_ = picture.width;
    height_ = picture.height;
}

void PreviewPicture::clear() {
    jpeg_.clear();
    bgr_.clear();
    width_ = height_ = 0;
}

void PreviewPicture::decode() {
    std::string jpeg = std::move(jpeg_);
    jpeg_.clear();
    try {
        setPicture(decodePreview(jpeg));
    } catch (const std::exception&) {
        // A picture whose data cannot be decoded shows nothing.
    }
}

void PreviewPicture::draw(HDC dc, const Bounds& place) {
    if (!jpeg_.empty()) {
        decode();
    }
    if (!isDecoded()) {
        return;
    }
    const BITMAPINFO format = topDownBitmapInfo(width_, height_, 24);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, place.left, place.top, place.width, place.height, 0, 0, width_, height_,
                  bgr_.data(), &format, DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace bildheber::win32
