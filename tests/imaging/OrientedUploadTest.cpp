#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "imaging/JpegCodec.h"
#include "imaging/JpegTestFiles.h"
#include "imaging/ResizeJpg.h"
#include "support/TempDir.h"
#include "ui/form/PreviewPlacement.h"

namespace bildheber {
namespace {

// The pixel of the stored picture (W x H) that pixel (dx, dy) of the picture as seen shows, for
// each EXIF orientation: the table viewers follow, written out independently of the program.
std::pair<int, int> storedPixel(int orientation, int w, int h, int dx, int dy) {
    switch (orientation) {
        case 2:
            return {w - 1 - dx, dy};
        case 3:
            return {w - 1 - dx, h - 1 - dy};
        case 4:
            return {dx, h - 1 - dy};
        case 5:
            return {dy, dx};
        case 6:
            return {dy, h - 1 - dx};
        case 7:
            return {w - 1 - dy, h - 1 - dx};
        case 8:
            return {w - 1 - dy, dx};
        default:
            return {dx, dy};
    }
}

bool swapsSides(int orientation) {
    return orientation >= 5;
}

// The picture as seen from the stored one, pixel by pixel through the table.
RgbRaster asSeen(const RgbRaster& stored, int orientation) {
    const int w = stored.width;
    const int h = stored.height;
    RgbRaster seen = swapsSides(orientation) ? RgbRaster(h, w) : RgbRaster(w, h);
    for (int dy = 0; dy < seen.height; ++dy) {
        for (int dx = 0; dx < seen.width; ++dx) {
            const auto [sx, sy] = storedPixel(orientation, w, h, dx, dy);
            for (int c = 0; c < 3; ++c) {
                seen.row(dy)[dx * 3 + c] = stored.row(sy)[sx * 3 + c];
            }
        }
    }
    return seen;
}

// How a camera stores `upright` when it writes `orientation`: the inverse of the table.
RgbRaster storedAs(const RgbRaster& upright, int orientation) {
    const int w = swapsSides(orientation) ? upright.height : upright.width;
    const int h = swapsSides(orientation) ? upright.width : upright.height;
    RgbRaster stored(w, h);
    for (int dy = 0; dy < upright.height; ++dy) {
        for (int dx = 0; dx < upright.width; ++dx) {
            const auto [sx, sy] = storedPixel(orientation, w, h, dx, dy);
            for (int c = 0; c < 3; ++c) {
                stored.row(sy)[sx * 3 + c] = upright.row(dy)[dx * 3 + c];
            }
        }
    }
    return stored;
}

double meanAbsoluteDifference(const RgbRaster& a, const RgbRaster& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        sum += std::abs(int{a.pixels[i]} - int{b.pixels[i]});
    }
    return sum / static_cast<double>(a.pixels.size());
}

// A portrait photo, 300 x 400 as seen, stored in each of the eight ways with its tag (big- and
// little-endian, baseline and progressive by turns), is uploaded upright at 576 x 768: exactly
// the file of decoding it, turning it by the table, point sampling and encoding; the preview
// shows it turned the same way; and all eight uploads show the same picture, up to what the codec
// loses when each is stored.
TEST(OrientedUploadTest, EveryStoredWayUploadsUprightAtTheSameSize) {
    test::TempDir folder;
    const RgbRaster upright = test::photoLikeRaster(300, 400);
    std::vector<RgbRaster> uploads;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const bool progressive = orientation % 2 == 0;
        const std::string file = test::withExifOrientation(
            encodeJpeg(storedAs(upright, orientation), progressive), orientation, orientation <= 4);
        const auto path = folder.path() / ("stored" + std::to_string(orientation) + ".jpg");
        test::writeBinaryFile(path, file);

        std::string upload;
        resizeJpg(path.string(), upload);

        const RgbRaster seen = asSeen(decodeJpeg(file), orientation);
        EXPECT_EQ(upload, encodeJpeg(scaleNearest(seen, 576, 768), progressive));
        // The preview shows the same picture as seen, and the whole-picture way agrees.
        EXPECT_EQ(decodePreview(file).pixels, seen.pixels);
        EXPECT_EQ(turnedAsSeen(decodeJpeg(file), static_cast<Orientation>(orientation)).pixels,
                  seen.pixels);
        const JpegHeader header = readJpegHeader(upload);
        EXPECT_EQ(header.width, 576);
        EXPECT_EQ(header.height, 768);
        EXPECT_EQ(header.multiScan, progressive);
        EXPECT_EQ(header.orientation, Orientation::AsStored);
        const auto markers = test::markersOf(upload);
        EXPECT_EQ(std::count(markers.begin(), markers.end(), 0xE1), 0) << "no Exif in the upload";
        uploads.push_back(decodeJpeg(upload));
    }
    // Each stored file went through the codec once in its own orientation, so the uploads differ
    // by its losses only (3 to 5 levels on average here); the same upload mirrored differs by far
    // more, so the bound tells a wrongly turned upload from a right one.
    constexpr double kCodecLosses = 8.0;
    for (std::size_t i = 1; i < uploads.size(); ++i) {
        EXPECT_LT(meanAbsoluteDifference(uploads[0], uploads[i]), kCodecLosses)
            << "orientation " << i + 1;
    }
    EXPECT_GT(meanAbsoluteDifference(uploads[0], asSeen(uploads[0], 2)), 3 * kCodecLosses);
}

// A turned picture smaller than the upload is enlarged by repeating pixels, one larger is reduced
// by leaving rows and columns out; a short side that rounds to nothing gives no bytes, as ever.
TEST(OrientedUploadTest, TurnedPicturesAreEnlargedAndReducedByTheSameRule) {
    test::TempDir folder;
    const struct {
        int storedWidth, storedHeight, orientation, uploadWidth, uploadHeight;
    } cases[] = {
        {40, 30, 6, 576, 768},       {1600, 1200, 8, 576, 768}, {1200, 1600, 5, 1024, 768},
        {1000, 1000, 7, 1024, 1024}, {1536, 1, 6, 0, 0},        {2048, 1365, 3, 1024, 682},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.storedWidth) + " x " + std::to_string(c.storedHeight) +
                     ", orientation " + std::to_string(c.orientation));
        const RgbRaster stored = test::photoLikeRaster(c.storedWidth, c.storedHeight);
        const std::string file =
            test::withExifOrientation(encodeJpeg(stored, false), c.orientation);
        const auto path = folder.path() / "turned.jpg";
        test::writeBinaryFile(path, file);
        std::string upload;
        resizeJpg(path.string(), upload);
        if (c.uploadWidth == 0) {
            EXPECT_EQ(upload, "");
            continue;
        }
        EXPECT_EQ(upload, encodeJpeg(scaleNearest(asSeen(decodeJpeg(file), c.orientation),
                                                  c.uploadWidth, c.uploadHeight),
                                     false));
    }
}

}  // namespace
}  // namespace bildheber
