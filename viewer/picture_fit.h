#pragma once

// Where and how large the picture window goes for a picture of its natural size.
struct PictureFit {
    int width = 0;    // the picture's shown size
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
