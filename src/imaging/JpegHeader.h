#pragma once

#include "imaging/Orientation.h"

namespace bildheber {

enum class JpegColorSpace { None, Grayscale, YCbCr, Rgb, Cmyk, Ycck, Unknown };

// What a JPEG file's header says: the stored pixel grid, the colour space the codec determined
// from the markers, whether the picture comes in more than one scan, and how the camera says the
// stored grid is to be turned for viewing.
struct JpegHeader {
    int width = 0;
    int height = 0;
    JpegColorSpace colorSpace = JpegColorSpace::None;
    bool multiScan = false;  // progressive, or a first scan without all components
    Orientation orientation = Orientation::AsStored;

    // The picture as seen: what its size, the upload size, the list and the preview go by.
    int seenWidth() const { return mappingOf(orientation).swapsSides ? height : width; }
    int seenHeight() const { return mappingOf(orientation).swapsSides ? width : height; }
};

}  // namespace bildheber
