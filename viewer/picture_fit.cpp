#include "picture_fit.h"

namespace {
// newSide / side * otherSide, division first, each result rounded to a double. The 32-bit build
// gets double rounding from useIeeeDoubleArithmetic at start-up: with x87 extended precision,
// 1023.9999999999999 would become 1024.
int scaledSide(int newSide, int side, int otherSide) {
    const double ratio = double(newSide) / double(side);
    const double product = ratio * double(otherSide);
    return int(product);
}
}  // namespace

bool pictureHasSize(int width, int height) { return width > 0 && height > 0; }

PictureFit fitPicture(int width, int height, int screenWidth, int screenHeight, int frameWidth, int frameHeight) {
    PictureFit fit;
    fit.width = width;
    fit.height = height;
    if (frameWidth + width > screenWidth) {
        fit.width = screenWidth - frameWidth;
        fit.height = scaledSide(fit.width, width, height);
    }
    if (frameHeight + fit.height > screenHeight) {
        fit.height = screenHeight - frameHeight;
        fit.width = scaledSide(fit.height, height, width);
    }
    // A very thin picture keeps at least one row and column instead of vanishing.
    if (fit.width < 1) fit.width = 1;
    if (fit.height < 1) fit.height = 1;
    fit.scaled = fit.width != width || fit.height != height;
    fit.windowWidth = fit.width + frameWidth;
    fit.windowHeight = fit.height + frameHeight;
    fit.windowX = (screenWidth - fit.windowWidth) / 2;
    fit.windowY = (screenHeight - fit.windowHeight) / 2;
    return fit;
}

DpiMove pictureAfterDpiChange(int width, int height, int suggestedX, int suggestedY, const MonitorArea& monitor) {
    const int monitorWidth = monitor.right - monitor.left;
    const int monitorHeight = monitor.bottom - monitor.top;
    DpiMove move;
    move.refit = width > monitorWidth || height > monitorHeight;
    if (!move.refit) {
        move.fit = PictureFit{width, height, false, suggestedX, suggestedY, width, height};
        return move;
    }
    move.fit = fitPicture(width, height, monitorWidth, monitorHeight, 0, 0);
    move.fit.windowX += monitor.left;
    move.fit.windowY += monitor.top;
    return move;
}
