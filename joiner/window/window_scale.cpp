#include "window_scale.h"

#include "display_scale.h"

namespace {

int scaled(int length, int dpi) { return static_cast<int>(scaledForDpi(length, dpi)); }

}  // namespace

WindowScale windowScaleAt(int dpi) {
    WindowScale scale;
    scale.statusFontHeight = scaled(statusFontHeightAt96, dpi);
    scale.hashGroupHeight = scaled(hashGroupHeightAt96, dpi);
    scale.statusCellMargin = scaled(statusCellMarginAt96, dpi);
    return scale;
}

int rescaledWidth(int width, int fromDpi, int toDpi) { return static_cast<int>(rescaledForDpi(width, fromDpi, toDpi)); }

WindowHeights windowHeights(int height, bool hashGroupShown, int dpi) {
    const int group = windowScaleAt(dpi).hashGroupHeight;
    return hashGroupShown ? WindowHeights{height, height - group} : WindowHeights{height + group, height};
}
