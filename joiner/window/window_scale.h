// The joiner window's own pixel sizes at the window's DPI. The dialog template scales itself;
// these are the sizes the program sets in pixels, given for 96 DPI.
#pragma once

inline constexpr int statusFontHeightAt96 = 25;
inline constexpr int hashGroupHeightAt96 = 62;   // the window shrinks by this while the hash group is hidden
inline constexpr int statusCellMarginAt96 = 16;  // a list view cell's margins beside its text

struct WindowScale {
    int statusFontHeight = 0;
    int hashGroupHeight = 0;
    int statusCellMargin = 0;
};

WindowScale windowScaleAt(int dpi);

// A width set for `fromDpi` (a list view column) at `toDpi`, rounded once.
int rescaledWidth(int width, int fromDpi, int toDpi);

// The window's two heights, with and without the hash group, from the height it has now.
struct WindowHeights {
    int full = 0;
    int shortened = 0;
};
WindowHeights windowHeights(int height, bool hashGroupShown, int dpi);
