#pragma once

// Where and how large the picture window goes for a picture of its natural size.
struct PictureFit {
    int width = 0;  // the picture's shown size
    int height = 0;
    bool scaled = false;
    int windowX = 0;  // the window, frame included, centred on the screen
    int windowY = 0;
    int windowWidth = 0;
    int windowHeight = 0;
};

// A picture with no pixels in either direction cannot be fitted and counts as no picture.
bool pictureHasSize(int width, int height);

// Shrinks a picture wider or taller than the screen (less the window frame) to fit, keeping its
// proportions with double-precision arithmetic, and centres the window. Needs pictureHasSize.
PictureFit fitPicture(int width, int height, int screenWidth, int screenHeight, int frameWidth, int frameHeight);

// A monitor's rectangle in device pixels, right and bottom excluded.
struct MonitorArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The picture window moved to a monitor of another DPI: a picture is drawn in device pixels, so
// it keeps its size there, at the place Windows suggests; only where it no longer fits that
// monitor is it fitted anew (shown picture shrunk, centred on that monitor).
struct DpiMove {
    bool refit = false;
    PictureFit fit;  // with the window's place on the virtual screen
};
DpiMove pictureAfterDpiChange(int width, int height, int suggestedX, int suggestedY, const MonitorArea& monitor);
