/*
 * Maps each orientation to three flags (swap sides, mirror columns, mirror rows), and turns a
 * stored raster into its seen form by those flags, one 3-byte pixel at a time.
 */
#include "imaging/Orientation.h"

#include <cstring>

namespace bildheber {

OrientationMapping mappingOf(Orientation orientation) {
    switch (orientation) {
        case Orientation::AsStored:
            return {false, false, false};
        case Orientation::MirroredLeftRight:
            return {false, true, false};
        case Orientation::Turned180:
            return {false, true, true};
        case Orientation::MirroredTopBottom:
            return {false, false, true};
        case Orientation::Transposed:
            return {true, false, false};
        case Orientation::TurnedClockwise:
            return {true, false, true};
        case Orientation::Transverse:
            return {true, true, true};
        case Orientation::TurnedCounterClockwise:
            return {true, true, false};
    }
    // Reached only for a value outside the enumerators; with all flags false, the picture stays as
    // stored.
    return {};
}

RgbRaster turnedAsSeen(const RgbRaster& stored, Orientation orientation) {
    const OrientationMapping mapping = mappingOf(orientation);
    const int w = stored.width;
    const int h = stored.height;
    RgbRaster seen = mapping.swapsSides ? RgbRaster(h, w) : RgbRaster(w, h);
    for (int dy = 0; dy < seen.height; ++dy) {
        for (int dx = 0; dx < seen.width; ++dx) {
            // With sides swapped, seen rows pick stored columns: a 4x2 stored picture is seen as
            // 2x4, and seen (dx=0, dy=3) takes column 3 and, if rows are mirrored, row 2-1-0=1.
            const int columnPick = mapping.swapsSides ? dy : dx;
            const int rowPick = mapping.swapsSides ? dx : dy;
            const int sx = mapping.mirrorsColumns ? w - 1 - columnPick : columnPick;
            const int sy = mapping.mirrorsRows ? h - 1 - rowPick : rowPick;
            std::memcpy(seen.row(dy) + static_cast<std::size_t>(dx) * 3,
                        stored.row(sy) + static_cast<std::size_t>(sx) * 3, 3);
        }
    }
    return seen;
}

}  // namespace bildheber
