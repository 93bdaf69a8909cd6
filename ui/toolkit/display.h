// What the program needs to know of the display, asked once when it starts.
#pragma once

#include <string>

namespace ui {

struct DisplayInfo {
    int pixelsPerInch = 96;
    int bitsPerPixel = 24;
};

// Needs SDL's video subsystem. Pixels per inch come from the X server's Xft.dpi resource, else
// from the screen's size in millimetres, else from SDL, else 96.
DisplayInfo QueryDisplay();

// The Xft.dpi value of an X resource database text, rounded; 0 where it is missing or not positive.
int XftDpiFromResources(const std::string& resources);

}  // namespace ui
