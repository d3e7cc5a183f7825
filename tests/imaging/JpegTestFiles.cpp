/*
 * Builds and inspects JPEG test data: photo-like rasters, PPM and PGM conversion, runs of the
 * cjpeg and djpeg tools through files in a given folder, a libjpeg encoder for flat four-channel
 * pictures, and Exif payloads. jpegSegments walks a file's marker segments. It underlies the
 * helpers that find frames and scans, patch the frame size, repeat the last scan or splice in
 * markers. Every byte it reads goes through byteAt, so a cut or inconsistent structure throws
 * std::runtime_error.
 */
#include "imaging/JpegTestFiles.h"

#include "imaging/JpegError.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <jpeglib.h>

namespace bildheber::test {
namespace {

// Clamps before the cast, since converting a double outside the byte range to uint8_t is
// undefined; values inside are truncated.
std::uint8_t clampToByte(double value) {
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// A small hash for noise that does not depend on the order pixels are made in.
unsigned noiseAt(int x, int y, unsigned seed) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

void runCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status != 0) {
        throw std::runtime_error("command failed (" + std::to_string(status) + "): " + command);
    }
}

// The tools run through the system's shell: sh, or cmd.exe on Windows (whose temp folders have
// no blanks; cmd passes quotes on to the tools there).
#ifdef _WIN32
constexpr const char* kNoErrors = " 2>NUL";
std::string shellQuoted(const std::filesystem::path& path) {
    return path.string();
}
bool exitedWithWarnings(int status) {
    return status == 2;
}
#else
constexpr const char* kNoErrors = " 2>/dev/null";
// Single quotes make sh pass the whole path, blanks included, as one argument.
std::string shellQuoted(const std::filesystem::path& path) {
    std::string text = "'";  // appended, not concatenated: GCC 12 warns wrongly about the latter
    text += path.string();
    text += '\'';
    return text;
}
// std::system gives a wait status here; a run ended by a signal never counts as warnings.
bool exitedWithWarnings(int status) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 2;
}
#endif

// A length read from the file can point anywhere, so this check turns a read past the view into an
// exception.
std::uint8_t byteAt(std::string_view bytes, std::size_t i) {
    if (i >= bytes.size()) {
        throw std::runtime_error("JPEG structure runs past the end");
    }
    return static_cast<std::uint8_t>(bytes[i]);
}

// High byte first, as JPEG stores lengths and sizes: 300 gives 0x01, 0x2C.
std::string bigEndian16(int value) {
    return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

}  // namespace

// Each channel gets a smooth sine or cosine ramp and grain of −12 to 12 from noise % 25 − 12. Red
// gets +40 and green −40 on 97 × 61 blocks where (x / 97 + y / 61) % 3 is 0. The same seed gives
// the same raster.
RgbRaster photoLikeRaster(int width, int height, unsigned seed) {
    RgbRaster raster(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* pixel = raster.row(y);
        for (int x = 0; x < width; ++x, pixel += 3) {
            const unsigned noise = noiseAt(x, y, seed);
            const double grain = static_cast<double>(noise % 25) - 12.0;
            const bool edge = ((x / 97) + (y / 61)) % 3 == 0;
            const double shade = edge ? 40.0 : 0.0;
            pixel[0] = clampToByte(128 + 90 * std::sin(x * 0.013 + y * 0.004) + grain + shade);
            pixel[1] = clampToByte(120 + 80 * std::cos(y * 0.011 - x * 0.003) + grain - shade);
            pixel[2] = clampToByte(110 + 70 * std::sin((x + y) * 0.007 + seed) + grain);
        }
    }
    return raster;
}

std::string readBinaryFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The state is checked after the write, so a failure to open and a failure to write both throw.
void writeBinaryFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::string ppmBytes(const RgbRaster& raster) {
    std::string bytes =
        "P6\n" + std::to_string(raster.width) + " " + std::to_string(raster.height) + "\n255\n";
    bytes.append(reinterpret_cast<const char*>(raster.pixels.data()), raster.pixels.size());
    return bytes;
}

// Only the first 64 bytes are parsed as header, and a PGM's gray sample is copied into all three
// channels.
RgbRaster rasterFromPnm(std::string_view pnmBytes) {
    std::istringstream header{std::string(pnmBytes.substr(0, 64))};
    std::string magic;
    int width = 0;
    int height = 0;
    int maxValue = 0;
    header >> magic >> width >> height >> maxValue;
    if ((magic != "P6" && magic != "P5") || maxValue != 255) {
        throw std::runtime_error("not an 8-bit PPM or PGM");
    }
    // tellg stands right after the max value; e.g. for 'P6\n48 32\n255\n' it is 12, so pixel data
    // starts at 13.
    const auto dataStart = static_cast<std::size_t>(header.tellg()) + 1;  // one white-space byte
    const std::size_t channels = magic == "P6" ? 3 : 1;
    RgbRaster raster(width, height);
    const std::size_t pixelCount =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (pnmBytes.size() < dataStart + pixelCount * channels) {
        throw std::runtime_error("PNM data cut short");
    }
    const auto* in = reinterpret_cast<const std::uint8_t*>(pnmBytes.data() + dataStart);
    for (std::size_t i = 0; i < pixelCount; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            raster.pixels[i * 3 + c] = in[i * channels + (channels == 3 ? c : 0)];
        }
    }
    return raster;
}

std::string quoted(const std::filesystem::path& path) {
    return shellQuoted(path);
}

// Fixed file names mean calls in the same folder overwrite each other's files.
std::string runCjpeg(const std::filesystem::path& folder, const RgbRaster& raster,
                     const std::string& options) {
    const auto input = folder / "cjpeg-in.ppm";
    const auto output = folder / "cjpeg-out.jpg";
    writeBinaryFile(input, ppmBytes(raster));
    runCommand("cjpeg " + options + " -outfile " + quoted(output) + " " + quoted(input));
    return readBinaryFile(output);
}

RgbRaster runDjpeg(const std::filesystem::path& folder, std::string_view jpegBytes,
                   const std::string& options) {
    const auto input = folder / "djpeg-in.jpg";
    const auto output = folder / "djpeg-out.pnm";
    writeBinaryFile(input, jpegBytes);
    // djpeg exits with status 2 after warnings (cut-short data) but still writes the picture.
    const std::string command =
        "djpeg " + options + " -pnm -outfile " + quoted(output) + " " + quoted(input) + kNoErrors;
    // std::system is called directly, since runCommand would throw on the warning status.
    const int status = std::system(command.c_str());
    if (status != 0 && !exitedWithWarnings(status)) {
        throw std::runtime_error("djpeg failed: " + command);
    }
    return rasterFromPnm(readBinaryFile(output));
}

std::string flatFourChannelJpeg(int width, int height, const std::uint8_t cmyk[4], bool ycck) {
    jpeg_compress_struct codec{};
    jpeg_error_mgr errors{};
    codec.err = jpeg_std_error(&errors);  // valid input only: the default handler exits
    jpeg_create_compress(&codec);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output and fills buffer and size; the bytes are copied before
    // std::free releases it.
    jpeg_mem_dest(&codec, &buffer, &size);
    codec.image_width = static_cast<JDIMENSION>(width);
    codec.image_height = static_cast<JDIMENSION>(height);
    codec.input_components = 4;
    codec.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&codec);
    // The input stays CMYK; with ycck set, libjpeg converts it to YCCK as it encodes.
    jpeg_set_colorspace(&codec, ycck ? JCS_YCCK : JCS_CMYK);
    jpeg_set_quality(&codec, 100, TRUE);
    jpeg_start_compress(&codec, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 4);
    for (std::size_t i = 0; i < row.size(); ++i) {
        row[i] = cmyk[i % 4];
    }
    JSAMPROW rowPointer = row.data();
    // jpeg_write_scanlines advances next_scanline, so the one flat row is written height times.
    while (codec.next_scanline < codec.image_height) {
        jpeg_write_scanlines(&codec, &rowPointer, 1);
    }
    jpeg_finish_compress(&codec);
    jpeg_destroy_compress(&codec);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

// Records for each segment its marker, its payload without the length field, and the offset of the
// 0xFF before the marker code. The start of image comes first with offset 0, and the walk ends at
// the end-of-image marker.
std::vector<JpegSegment> jpegSegments(std::string_view bytes) {
    if (byteAt(bytes, 0) != 0xFF || byteAt(bytes, 1) != 0xD8) {
        throw std::runtime_error("no start-of-image marker");
    }
    std::vector<JpegSegment> segments{{0xD8, {}, 0}};
    std::size_t pos = 2;
    for (;;) {
        if (byteAt(bytes, pos) != 0xFF) {
            throw std::runtime_error("marker expected at " + std::to_string(pos));
        }
        // A run of 0xFF fill bytes is skipped, leaving pos on the last one, directly before the
        // marker code.
        while (byteAt(bytes, pos + 1) == 0xFF) {
            ++pos;  // fill bytes before the marker
        }
        const std::size_t offset = pos;
        pos += 1;
        const std::uint8_t marker = byteAt(bytes, pos++);
        if (marker == 0xD9) {
            segments.push_back({marker, {}, offset});
            return segments;
        }
        // The length counts its own two bytes: a length of 16 holds 14 payload bytes, and the
        // byteAt below checks that its last byte, pos + 15, exists.
        const int length = byteAt(bytes, pos) << 8 | byteAt(bytes, pos + 1);
        byteAt(bytes, pos + static_cast<std::size_t>(length) - 1);
        segments.push_back(
            {marker, std::string(bytes.substr(pos + 2, static_cast<std::size_t>(length) - 2)),
             offset});
        pos += static_cast<std::size_t>(length);
        // After the scan header pos is at the entropy-coded data. The loop leaves it on the 0xFF
        // of the next real marker, so restart markers never become segments.
        if (marker == 0xDA) {
            // Entropy-coded data runs to the next marker other than a stuffed zero or a restart.
            while (!(byteAt(bytes, pos) == 0xFF && byteAt(bytes, pos + 1) != 0x00 &&
                     (byteAt(bytes, pos + 1) < 0xD0 || byteAt(bytes, pos + 1) > 0xD7))) {
                ++pos;
            }
        }
    }
}

std::vector<std::uint8_t> markersOf(std::string_view bytes) {
    std::vector<std::uint8_t> markers;
    for (const auto& segment : jpegSegments(bytes)) {
        markers.push_back(segment.marker);
    }
    return markers;
}

// 0xC4, 0xC8 and 0xCC lie in the frame range but are the Huffman-table, reserved and
// arithmetic-conditioning markers.
std::uint8_t frameMarkerOf(std::string_view bytes) {
    for (const std::uint8_t marker : markersOf(bytes)) {
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            return marker;
        }
    }
    throw std::runtime_error("no frame marker");
}

// A 10-byte payload gets the length 12; the payload must stay below 65534 bytes to fit the field.
std::string markerSegment(std::uint8_t marker, std::string_view payload) {
    return std::string{'\xFF', static_cast<char>(marker)} +
           bigEndian16(static_cast<int>(payload.size()) + 2) + std::string(payload);
}

// Height comes before width, as in JPEG. Each component gets its number from 1, sampling byte 0x11
// and table 0.
std::string frameSegment(std::uint8_t marker, int precision, int width, int height,
                         int components) {
    std::string payload = std::string(1, static_cast<char>(precision)) + bigEndian16(height) +
                          bigEndian16(width) + std::string(1, static_cast<char>(components));
    for (int c = 1; c <= components; ++c) {
        payload += {static_cast<char>(c), '\x11', '\x00'};
    }
    return markerSegment(marker, payload);
}

// An explicit length keeps the zero bytes, which the C-string constructor would stop at.
std::string scanSegment() {
    return markerSegment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));
}

// With the 6-byte prefix, the payload is 6 + 8 + 2 + 36 + 4 = 56 bytes, its first directory at
// TIFF offset 8.
std::string exifPayload(int orientation, bool bigEndian) {
    const auto number = [bigEndian](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) {
            // number(42, 2) gives 0x00, 0x2A in MM order and 0x2A, 0x00 in II order.
            const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
            out += static_cast<char>(value >> shift & 0xFF);
        }
        return out;
    };
    // tag, type, count and a value that fits the entry's four bytes (a SHORT at their start)
    const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        return number(tag, 2) + number(type, 2) + number(1, 4) +
               (type == 3 ? number(value, 2) + number(0, 2) : number(value, 4));
    };
    std::string tiff = bigEndian ? "MM" : "II";
    tiff += number(42, 2) + number(8, 4) + number(3, 2);
    tiff += entry(0x010F, 2, 0);  // make: an empty text
    tiff += entry(0x0112, 3, static_cast<std::uint32_t>(orientation));
    tiff += entry(0x0110, 2, 0);  // model
    tiff += number(0, 4);         // no second directory
    return std::string("Exif\0\0", 6) + tiff;
}

// Each call puts its segment right after the start marker, ahead of any added before.
std::string withApp1Segment(std::string_view jpeg, std::string_view payload) {
    return std::string(jpeg.substr(0, 2)) + markerSegment(0xE1, payload) +
           std::string(jpeg.substr(2));
}

std::string withExifOrientation(std::string_view jpeg, int orientation, bool bigEndian) {
    return withApp1Segment(jpeg, exifPayload(orientation, bigEndian));
}

// Copies the segments before the first scan, leaving out those with the marker, then the rest as
// is. It stops at a byte other than 0xFF, at a scan marker, or when fewer than four bytes are
// left.
std::string withoutSegments(std::string_view jpeg, std::uint8_t marker) {
    std::string result(jpeg.substr(0, 2));
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size() && byteAt(jpeg, pos) == 0xFF && byteAt(jpeg, pos + 1) != 0xDA) {
        const std::size_t length =
            static_cast<std::size_t>(byteAt(jpeg, pos + 2) << 8 | byteAt(jpeg, pos + 3));
        if (byteAt(jpeg, pos + 1) != marker) {
            result.append(jpeg.substr(pos, length + 2));
        }
        pos += length + 2;
    }
    result.append(jpeg.substr(pos));
    return result;
}

namespace {
// The first (or last) segment with the marker; throws when there is none.
JpegSegment segmentOf(std::string_view jpeg, std::uint8_t marker, bool last = false) {
    std::optional<JpegSegment> found;
    for (JpegSegment& segment : jpegSegments(jpeg)) {
        if (segment.marker == marker) {
            found = std::move(segment);
            if (!last) {
                break;
            }
        }
    }
    if (!found) {
        throw std::runtime_error("no segment of marker " + std::to_string(marker));
    }
    return *found;
}
}  // namespace

std::size_t endOfFirstScanHeader(std::string_view jpeg) {
    const JpegSegment scan = segmentOf(jpeg, 0xDA);
    return scan.offset + scan.size();
}

// +5 skips the marker (2), length (2) and precision (1); e.g. 640 × 480 writes 0x01E0 then 0x0280.
std::string withFrameSize(std::string_view jpeg, int width, int height) {
    std::string result(jpeg);
    // The frame header: length (2), precision (1), then height and width.
    result.replace(segmentOf(jpeg, frameMarkerOf(jpeg)).offset + 5, 4,
                   bigEndian16(height) + bigEndian16(width));
    return result;
}

// The file must end in kEndOfImage. The last scan, from its marker up to those bytes, is appended
// times more, so times = 2 leaves three copies and 0 leaves the file unchanged.
std::string withLastScanRepeated(std::string_view jpeg, int times) {
    const std::size_t lastScan = segmentOf(jpeg, 0xDA, true).offset;
    const std::string_view scan =
        jpeg.substr(lastScan, jpeg.size() - kEndOfImage.size() - lastScan);
    std::string result(jpeg.substr(0, jpeg.size() - kEndOfImage.size()));
    for (int i = 0; i < times; ++i) {
        result += scan;
    }
    return result + kEndOfImage;
}

// e.g. scan data from 600 in a 1000-byte file gets the marker at 600 + 400 / 2 = 800.
std::string withStartMarkerInScan(std::string_view jpeg) {
    const std::size_t scanData = endOfFirstScanHeader(jpeg);
    const std::size_t middle = scanData + (jpeg.size() - scanData) / 2;
    return std::string(jpeg.substr(0, middle)) + kStartOfImage + std::string(jpeg.substr(middle));
}

::testing::AssertionResult failsWithCodecError(const std::function<void()>& action, int code) {
    // Passes only on a JpegError whose message starts with the code's prefix. rfind at 0 is a
    // prefix test, and the ' (' keeps code 1 from matching #12. Other exception types pass
    // through.
    try {
        action();
    } catch (const JpegError& error) {
        const std::string expected = "JPEG-Fehler #" + std::to_string(code) + " (";
        if (std::string(error.what()).rfind(expected, 0) == 0) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "failed with " << error.what();
    }
    return ::testing::AssertionFailure() << "no failure";
}

}  // namespace bildheber::test
