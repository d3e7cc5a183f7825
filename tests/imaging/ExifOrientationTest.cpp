/*
 * Checks exifOrientation on Exif payloads and readJpegHeader's choice of Exif segment in whole
 * files. Payloads come from test::exifPayload, and patched overwrites bytes at fixed offsets to
 * break one field at a time; every broken form must give Orientation::AsStored. The last test
 * checks that JpegHeader's seen sides swap for orientations 5 to 8.
 */
#include <gtest/gtest.h>

#include <string>

#include "imaging/ExifOrientation.h"
#include "imaging/JpegCodec.h"
#include "imaging/JpegTestFiles.h"

namespace bildheber {
namespace {

// Offsets in exifPayload's data: the TIFF header follows "Exif\0\0"; the first directory holds
// three entries (make, orientation, model) of 12 bytes from offset 10 of the TIFF structure.
constexpr std::size_t kTiff = 6;
// The TIFF header takes 8 bytes and the entry count 2, hence the 10. With 6 bytes of prefix, the
// orientation entry starts at 28, the model entry at 40 and the next-directory link at 52.
constexpr std::size_t kOrientationEntry = kTiff + 10 + 12;
constexpr std::size_t kModelEntry = kTiff + 10 + 24;
constexpr std::size_t kNextDirectory = kTiff + 10 + 36;

// The big-endian payload of orientation 6 with `bytes` written at `offset`.
std::string patched(std::size_t offset, std::string_view bytes) {
    std::string payload = test::exifPayload(6);
    // Equal-length replace overwrites in place, so every other offset stays valid.
    payload.replace(offset, bytes.size(), bytes);
    return payload;
}

// Values 1 to 8 map one to one onto the enum, read in both big-endian MM and little-endian II
// order.
TEST(ExifOrientationTest, ReadsEachOrientationInBothByteOrders) {
    for (int value = 1; value <= 8; ++value) {
        for (const bool bigEndian : {true, false}) {
            EXPECT_EQ(exifOrientation(test::exifPayload(value, bigEndian)),
                      static_cast<Orientation>(value))
                << value << (bigEndian ? " MM" : " II");
        }
    }
}

TEST(ExifOrientationTest, AnythingMalformedMeansAsStored) {
    using namespace std::string_literals;
    // A second directory (the thumbnail's) that names orientation 6 while the first has none.
    std::string inThumbnailOnly = patched(kOrientationEntry, "\x01\x31"s);  // software tag
    // The link is TIFF-relative: the TIFF part is 8 + 2 + 36 + 4 = 50 bytes, and 0x32 = 50 points
    // just past it, where the appended directory begins.
    inThumbnailOnly.replace(kNextDirectory, 4, "\0\0\0\x32"s);
    inThumbnailOnly += "\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0\0\0"s;
    // The first orientation entry is malformed; a valid one after it does not count.
    std::string firstMalformed = patched(kOrientationEntry + 2, "\0\x04"s);
    firstMalformed.replace(kModelEntry, 12, "\x01\x12\0\x03\0\0\0\x01\0\x06\0\0"s);

    // kOrientationEntry + 10 = 38 keeps the entry's two value bytes but cuts the rest of its
    // four-byte value field, so the test needs the whole 12-byte entry present.
    const struct {
        const char* what;
        std::string payload;
    } cases[] = {
        {"no data", ""},
        {"a shorter prefix", "Exif\0"s},
        {"only the prefix", "Exif\0\0"s},
        {"another prefix", "exif\0\0"s + test::exifPayload(6).substr(kTiff)},
        {"an XMP packet", "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>"s},
        {"an unknown byte order", patched(kTiff, "MI")},
        {"not 42", patched(kTiff + 3, "\x2B")},
        {"cut in the TIFF header", test::exifPayload(6).substr(0, kTiff + 6)},
        {"the directory past the end", patched(kTiff + 4, "\0\0\x01\0"s)},
        {"the directory at 4 GB", patched(kTiff + 4, "\xFF\xFF\xFF\xFF")},
        {"no entries", patched(kTiff + 8, "\0\0"s)},
        {"cut inside the entry", test::exifPayload(6).substr(0, kOrientationEntry + 9)},
        {"cut inside the value field", test::exifPayload(6).substr(0, kOrientationEntry + 10)},
        {"type LONG", patched(kOrientationEntry + 2, "\0\x04"s)},
        {"count 2", patched(kOrientationEntry + 4, "\0\0\0\x02"s)},
        {"value 0", patched(kOrientationEntry + 8, "\0\0"s)},
        {"value 9", patched(kOrientationEntry + 8, "\0\x09"s)},
        {"value 262", patched(kOrientationEntry + 8, "\x01\x06"s)},
        {"only in the thumbnail's directory", inThumbnailOnly},
        {"the first orientation entry malformed", firstMalformed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exifOrientation(c.payload), Orientation::AsStored) << c.what;
    }
}

// withApp1Segment inserts right after the start marker, so the segment added last comes first: in
// 'a later Exif segment' orientation 1 precedes 6. Only the first Exif APP1 before the first scan
// counts, even when malformed. The sides must stay 48 by 32 in every case.
TEST(ExifOrientationTest, TheFirstExifSegmentBeforeTheFirstScanCounts) {
    using namespace std::string_literals;
    const std::string plain = encodeJpeg(test::photoLikeRaster(48, 32), false);
    const std::string progressive = encodeJpeg(test::photoLikeRaster(48, 32), true);
    // The second scan of the progressive file begins at its second scan marker.
    std::size_t secondScan = 0;
    int scans = 0;
    for (const auto& segment : test::jpegSegments(progressive)) {
        // scans counts only scan markers, so secondScan ends at the offset of the second one's
        // 0xFF byte.
        if (segment.marker == 0xDA && ++scans == 2) {
            secondScan = segment.offset;
        }
    }
    ASSERT_GT(secondScan, 0U);
    const std::string betweenScans = progressive.substr(0, secondScan) +
                                     test::markerSegment(0xE1, test::exifPayload(8)) +
                                     progressive.substr(secondScan);

    const struct {
        const char* what;
        std::string file;
        Orientation orientation;
    } cases[] = {
        {"none", plain, Orientation::AsStored},
        {"right after the start", test::withExifOrientation(plain, 6),
         Orientation::TurnedClockwise},
        {"after the JFIF segment",
         plain.substr(0, 20) + test::markerSegment(0xE1, test::exifPayload(3, false)) +
             plain.substr(20),
         Orientation::Turned180},
        {"after an XMP packet",
         test::withApp1Segment(test::withExifOrientation(plain, 8),
                               "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>"s),
         Orientation::TurnedCounterClockwise},
        {"a later Exif segment", test::withExifOrientation(test::withExifOrientation(plain, 6), 1),
         Orientation::AsStored},
        {"a later one after a malformed one",
         test::withApp1Segment(test::withExifOrientation(plain, 6), "Exif\0\0MM"s),
         Orientation::AsStored},
        {"in an APP2 segment",
         plain.substr(0, 2) + test::markerSegment(0xE2, test::exifPayload(6)) + plain.substr(2),
         Orientation::AsStored},
        {"after the first scan", betweenScans, Orientation::AsStored},
    };
    for (const auto& c : cases) {
        const JpegHeader header = readJpegHeader(c.file);
        EXPECT_EQ(header.orientation, c.orientation) << c.what;
        EXPECT_EQ(header.width, 48) << c.what;
        EXPECT_EQ(header.height, 32) << c.what;
    }
}

// Values 5 to 8 each include a quarter turn, so a 4000 × 3000 frame is seen as 3000 × 4000.
TEST(ExifOrientationTest, TheSidesAsSeenSwapForTheLastFour) {
    for (int value = 1; value <= 8; ++value) {
        JpegHeader header;
        header.width = 4000;
        header.height = 3000;
        header.orientation = static_cast<Orientation>(value);
        const bool swapped = value >= 5;
        EXPECT_EQ(header.seenWidth(), swapped ? 3000 : 4000) << value;
        EXPECT_EQ(header.seenHeight(), swapped ? 4000 : 3000) << value;
    }
}

}  // namespace
}  // namespace bildheber
