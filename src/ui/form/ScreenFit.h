#pragma once

#include "ui/form/FormLayout.h"

namespace bildheber {

// Where a window opens on a screen whose free area (without panels and task bars) is `screen`;
// `window` is the window as the form wants it, frame included. A window that fits keeps its size
// and place. One that does not takes the free width or height it lacks (the form's picture panel,
// docked to fill, gets what is left) and is moved into the free area, so that no part of it,
// its title bar least of all, lies off-screen.
Bounds fittedWindowBounds(const Bounds& window, const Bounds& screen);

}  // namespace bildheber
