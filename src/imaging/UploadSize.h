#pragma once

namespace bildheber {

struct UploadSize {
    int width = 0;
    int height = 0;
};

// The size a picture of width x height (as seen) is uploaded at: 1024 wide for landscape and
// square pictures, 768 high for portrait ones, the other side in proportion (rounded half to even).
// Throws JpegError for a picture without pixels.
UploadSize uploadSize(int width, int height);

}  // namespace bildheber
