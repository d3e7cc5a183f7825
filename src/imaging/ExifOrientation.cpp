/*
 * Finds the orientation that an Exif APP1 segment declares, and falls back to AsStored on anything
 * unexpected. exifOrientation checks the prefix, then wraps the rest in a TiffReader, which must
 * read the byte order first because every later read depends on it. orientationEntry then walks
 * the first directory through that reader. Every read is bounds-checked, so data that is cut short
 * or an offset that points past the end gives nullopt instead of a read past the data.
 */
#include "imaging/ExifOrientation.h"

#include <cstdint>
#include <optional>

namespace bildheber {
namespace {

// The length is given because the literal holds NUL bytes; without it the view would end at the
// first one.
constexpr std::string_view kExifPrefix("Exif\0\0", 6);
constexpr std::uint16_t kTiffMagic = 42;
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;
constexpr std::size_t kEntryBytes = 12;

// Unsigned integers of the TIFF structure in its byte order; nothing past its end.
class TiffReader {
  public:
    explicit TiffReader(std::string_view tiff) : tiff_(tiff) {}

    bool readByteOrder() {
        const std::string_view order = tiff_.substr(0, 2);
        littleEndian_ = order == "II";
        return littleEndian_ || order == "MM";
    }

    std::optional<std::uint32_t> read(std::uint64_t offset, std::size_t bytes) const {
        // Written as two comparisons so that offset + bytes is never computed and cannot wrap
        // around.
        if (offset > tiff_.size() || tiff_.size() - offset < bytes) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            // Bytes are shifted in with the most significant first, so little-endian walks them
            // backwards: "01 00" gives 1 with "II" and 256 with "MM".
            const std::size_t at = littleEndian_ ? bytes - 1 - i : i;
            value = value << 8 | static_cast<std::uint8_t>(tiff_[offset + at]);
        }
        return value;
    }

  private:
    std::string_view tiff_;
    bool littleEndian_ = false;
};

// The value of the first orientation entry of the directory at `directory`, if it is one.
std::optional<std::uint32_t> orientationEntry(const TiffReader& tiff, std::uint64_t directory) {
    const auto entries = tiff.read(directory, 2);
    if (!entries) {
        return std::nullopt;
    }
    // Positions are 64-bit, so a 32-bit directory offset plus up to 65535 entries of 12 bytes each
    // cannot wrap.
    for (std::uint64_t i = 0; i < *entries; ++i) {
        const std::uint64_t entry = directory + 2 + i * kEntryBytes;
        const auto tag = tiff.read(entry, 2);
        const auto type = tiff.read(entry + 2, 2);
        const auto count = tiff.read(entry + 4, 4);
        const auto value = tiff.read(entry + 8, 2);  // a SHORT sits at the start of the field
        if (!tag || !type || !count || !tiff.read(entry + 8, 4)) {
            return std::nullopt;  // the entry does not fit the segment
        }
        if (*tag == kOrientationTag) {
            // The first entry with the tag decides; a wrong type or count ends the search instead
            // of looking at later entries.
            return *type == kShortType && *count == 1 ? value : std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

bool isExifSegment(std::string_view app1Data) {
    return app1Data.substr(0, kExifPrefix.size()) == kExifPrefix;
}

Orientation exifOrientation(std::string_view app1Data) {
    if (!isExifSegment(app1Data)) {
        return Orientation::AsStored;
    }
    TiffReader tiff(app1Data.substr(kExifPrefix.size()));
    if (!tiff.readByteOrder() || tiff.read(2, 2) != kTiffMagic) {
        return Orientation::AsStored;
    }
    const auto firstDirectory = tiff.read(4, 4);
    const auto value = firstDirectory ? orientationEntry(tiff, *firstDirectory) : std::nullopt;
    // Only 1 to 8 are cast; zero, larger values and a missing entry all leave the picture
    // AsStored.
    if (!value || *value < 1 || *value > 8) {
        return Orientation::AsStored;
    }
    return static_cast<Orientation>(*value);
}

}  // namespace bildheber
