#pragma once

#include "imaging/RgbRaster.h"

namespace bildheber {

// How a camera stored a picture relative to the way it is to be seen (the EXIF orientation tag,
// 1 to 8). Viewers turn the stored picture S (W x H) into the picture as seen D; D's pixel
// (dx, dy) shows S's pixel:
//   AsStored                (dx, dy)            Transposed              (dy, dx)
//   MirroredLeftRight       (W-1-dx, dy)        TurnedClockwise         (dy, H-1-dx)
//   Turned180               (W-1-dx, H-1-dy)    Transverse              (W-1-dy, H-1-dx)
//   MirroredTopBottom       (dx, H-1-dy)        TurnedCounterClockwise  (W-1-dy, dx)
// The last four swap the sides: D is H x W.
enum class Orientation {
    AsStored = 1,
    MirroredLeftRight = 2,
    Turned180 = 3,
    MirroredTopBottom = 4,
    Transposed = 5,
    TurnedClockwise = 6,  // the stored picture is turned 90 degrees clockwise to view
    Transverse = 7,
    TurnedCounterClockwise = 8,
};

// The table above as three facts: whether D's column picks S's row (sides swapped), and whether
// S's column or row is counted from the far edge.
struct OrientationMapping {
    bool swapsSides = false;
    bool mirrorsColumns = false;  // sx = W-1-...
    bool mirrorsRows = false;     // sy = H-1-...
};
OrientationMapping mappingOf(Orientation orientation);

// The picture as seen, whole: the plain way that the row-by-row decoding must agree with.
RgbRaster turnedAsSeen(const RgbRaster& stored, Orientation orientation);

}  // namespace bildheber
