// The Exif orientation reader over arbitrary APP1 data, alone and as the first segment of a small
// JPEG file, whose header read must find the same orientation; reading it never fails a picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "imaging/ExifOrientation.h"
#include "imaging/JpegCodec.h"
#include "imaging/JpegError.h"

namespace {

using namespace bildheber;

// The most data an APP1 segment can hold.
constexpr std::size_t kMaxSegmentData = 0xFFFF - 2;

// A small JPEG file with `app1Data` in an APP1 segment right after its start marker.
std::string jpegWithApp1(std::string_view app1Data) {
    static const std::string picture = encodeJpeg(RgbRaster(16, 8), false);
    const std::size_t length = app1Data.size() + 2;
    std::string file = picture.substr(0, 2);
    file += {'\xFF', '\xE1', static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)};
    file += app1Data;
    file += picture.substr(2);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view app1Data(reinterpret_cast<const char*>(data), size);
    const Orientation orientation = exifOrientation(app1Data);
    const int value = static_cast<int>(orientation);
    if (value < 1 || value > 8 ||
        (orientation != Orientation::AsStored && !isExifSegment(app1Data))) {
        std::abort();
    }
    if (size > kMaxSegmentData) {
        return 0;
    }
    try {
        const JpegHeader header = readJpegHeader(jpegWithApp1(app1Data));
        if (header.orientation != orientation || header.width != 16 || header.height != 8) {
            std::abort();
        }
    } catch (const JpegError&) {
        std::abort();  // whatever the segment holds, the picture's header stays readable
    }
    return 0;
}
