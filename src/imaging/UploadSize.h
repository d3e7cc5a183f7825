#pragma once

#include "imaging/PixelSize.h"

namespace bildheber {

// The size a picture of width x height (as seen) is uploaded at: 1024 wide for landscape and
// square pictures, 768 high for portrait ones, the other side in proportion (rounded half to even).
// Throws JpegError for a picture without pixels.
PixelSize uploadSize(int width, int height);

}  // namespace bildheber
