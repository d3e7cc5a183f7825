// The preview's picture, drawn into a bitmap in memory (under Wine in CI).

#include "ui/win32/PreviewPicture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "imaging/JpegCodec.h"
#include "imaging/JpegTestFiles.h"
#include "support/TestPictures.h"
#include "ui/win32/TopDownBitmap.h"

namespace bildheber::win32 {
namespace {

// A white w x h bitmap selected into a memory DC, whose pixels the test reads.
class Canvas {
  public:
    Canvas(int width, int height) : width_(width), dc_(CreateCompatibleDC(nullptr)) {
        BITMAPINFO format = topDownBitmapInfo(width, height, 32);
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels_ = static_cast<const std::uint8_t*>(bits);
        previous_ = SelectObject(dc_, bitmap_);
        PatBlt(dc_, 0, 0, width, height, WHITENESS);
    }
    ~Canvas() {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    // Whether the pixel at x, y shows about the colour, as a JPEG keeps a flat area.
    bool shows(int x, int y, Rgb colour) const {
        GdiFlush();
        const std::uint8_t* pixel = pixels_ + (static_cast<std::size_t>(y) * width_ + x) * 4;
        return std::abs(pixel[2] - colour.red) < 40 && std::abs(pixel[1] - colour.green) < 40 &&
               std::abs(pixel[0] - colour.blue) < 40;
    }

  private:
    int width_;
    HDC dc_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    const std::uint8_t* pixels_ = nullptr;
};

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};

// A photo stored sideways (orientation 6): its stored left half, red, is its top as seen.
TEST(PreviewPicture, DecodesAJpegFileOnlyWhenFirstDrawnAndTurnsItUpright) {
    PreviewPicture picture;
    picture.setJpegFile(test::withExifOrientation(encodeJpeg(test::redAndBlue(64, 48), false), 6));
    EXPECT_FALSE(picture.isDecoded()) << "taken without decoding";

    const Canvas canvas(48, 64);
    picture.draw(canvas.dc(), Bounds{0, 0, 48, 64});
    EXPECT_TRUE(picture.isDecoded()) << "kept decoded for the next paint";
    EXPECT_TRUE(canvas.shows(24, 8, kRed));
    EXPECT_TRUE(canvas.shows(24, 56, kBlue));

    const Canvas again(48, 64);
    picture.draw(again.dc(), Bounds{0, 0, 48, 64});
    EXPECT_TRUE(again.shows(24, 8, kRed));
}

TEST(PreviewPicture, ScalesAPictureIntoItsPlace) {
    PreviewPicture picture;
    picture.setPicture(test::redAndBlue(4, 2));
    const Canvas canvas(60, 30);
    picture.draw(canvas.dc(), Bounds{10, 5, 40, 20});
    EXPECT_TRUE(canvas.shows(12, 14, kRed));
    EXPECT_TRUE(canvas.shows(47, 14, kBlue));
    EXPECT_TRUE(canvas.shows(5, 14, kWhite)) << "nothing drawn outside its place";
    EXPECT_TRUE(canvas.shows(55, 14, kWhite));
}

TEST(PreviewPicture, DrawsNothingForDataThatCannotBeDecodedOrWhenCleared) {
    const Canvas canvas(20, 20);
    PreviewPicture broken;
    broken.setJpegFile(test::kStartOfImage + "no picture");
    broken.draw(canvas.dc(), Bounds{0, 0, 20, 20});
    EXPECT_FALSE(broken.isDecoded());
    EXPECT_TRUE(canvas.shows(10, 10, kWhite));

    PreviewPicture cleared;
    cleared.setPicture(test::redAndBlue(2, 2));
    cleared.clear();
    cleared.draw(canvas.dc(), Bounds{0, 0, 20, 20});
    EXPECT_TRUE(canvas.shows(10, 10, kWhite));
}

}  // namespace
}  // namespace bildheber::win32
