#pragma once

namespace bildheber {

// Width and height in pixels: of a picture, of the size it is decoded or uploaded at, of an area
// of the screen.
struct PixelSize {
    int width = 0;
    int height = 0;
};

}  // namespace bildheber
