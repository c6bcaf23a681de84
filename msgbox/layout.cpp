#include "layout.h"

#include <algorithm>
#include <limits>

namespace {

// Quantities are 32-bit; hostile option values wrap as 32-bit arithmetic would, without overflow.
int32_t low32(int64_t value) { return static_cast<int32_t>(value); }

int64_t ceilDivide(int64_t numerator, int64_t denominator) {
    return numerator <= 0 ? 0 : (numerator + denominator - 1) / denominator;
}

// Smallest k >= 1 at which "r -= TW; if (r > 0) r += 2F;" started from cx has reached r <= 0.
// That loop never ends when TW <= 2F and the line does not fit at once: such a line is one row.
int64_t rowsOfLine(int64_t width, int64_t textWidth, int64_t waste) {
    if (width <= textWidth) return 1;
    const int64_t step = textWidth - waste;
    if (step <= 0) return 1;
    const int64_t beforeWaste = 1 + ceilDivide(width - textWidth, step);       // r <= 0 right after "-= TW"
    const int64_t afterWaste = std::max<int64_t>(1, ceilDivide(width, step));  // r <= 0 after "+= 2F"
    return std::min(beforeWaste, afterWaste);
}

// The client height and the buttons follow the text's height.
TextArea withTextHeight(const BoxLayout& layout, TextArea area, int32_t textHeight) {
    area.textHeight = textHeight;
    area.growth = low32(int64_t{area.textHeight} - layout.firstTextHeight);
    area.clientHeight = low32(int64_t{layout.firstClientHeight} + area.growth);
    area.buttonTop = low32(int64_t{layout.firstButtonTop} + area.growth);
    return area;
}

// The start that keeps [start, start + size) inside [low, high), or low where it cannot fit.
int32_t keepInside(int32_t start, int32_t size, int32_t low, int32_t high) {
    const int64_t kept = std::min<int64_t>(start, int64_t{high} - size);
    return low32(std::max<int64_t>(kept, low));
}

}  // namespace

BoxLayout computeBoxLayout(const BoxSettings& settings, int32_t dpi) {
    const int64_t f = settings.fontSize;
    const auto scaled = [dpi](int64_t length) { return scaledForDpi(length, dpi); };
    BoxLayout layout;
    layout.margin = low32(scaled(2 * f));
    layout.rowWaste = scaled(2 * f);
    layout.buttonHeight = low32(scaled(3 * f));
    layout.buttonWidth = low32(scaled(settings.buttonWidth != 0 ? int64_t{settings.buttonWidth} : 10 * f));
    layout.buttonGap = low32(scaled(baseButtonGap));
    layout.buttonCount = static_cast<int32_t>(
        std::min<size_t>(splitButtonLabels(settings.buttons).size(), std::numeric_limits<int32_t>::max()));
    layout.buttonRowWidth =
        low32(int64_t{layout.buttonCount} * (int64_t{layout.buttonWidth} + layout.buttonGap) - layout.buttonGap);
    layout.clientWidth =
        std::max({low32(scaled(settings.windowWidth)),
                  low32(int64_t{layout.buttonRowWidth} + 2 * int64_t{layout.margin}), low32(scaled(20 * f))});
    layout.textWidth = low32(int64_t{layout.clientWidth} - 2 * int64_t{layout.margin});
    layout.firstButtonX = low32((int64_t{layout.clientWidth} - layout.buttonRowWidth) / 2);
    layout.firstTextHeight = low32(scaled(4 * f));
    layout.firstButtonTop = low32(int64_t{layout.margin} + layout.firstTextHeight);
    layout.firstClientHeight = low32(int64_t{layout.firstButtonTop} + layout.buttonHeight + layout.margin);
    return layout;
}

int32_t buttonLeft(const BoxLayout& layout, int32_t button) {
    return low32(layout.firstButtonX + (int64_t{button} - 1) * (int64_t{layout.buttonWidth} + layout.buttonGap));
}

std::vector<std::string> splitTextLines(std::string_view text) { return splitAt(text, '\r'); }

std::string shownText(std::string_view line) {
    std::string shown;
    shown.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '&' && i + 1 < line.size()) ++i;  // the mark goes, the next character stays
        shown += line[i];
    }
    return shown;
}

int32_t countTextRows(const std::vector<LineExtent>& lines, int32_t textWidth, int32_t fontSize) {
    return countWrappedRows(lines, textWidth, 2 * int64_t{fontSize});
}

int32_t countWrappedRows(const std::vector<LineExtent>& lines, int32_t textWidth, int64_t rowWaste) {
    int64_t rows = 0;
    for (const LineExtent& line : lines) {
        rows += rowsOfLine(line.width, textWidth, rowWaste);
        rows = std::min<int64_t>(rows, std::numeric_limits<int32_t>::max());
    }
    return static_cast<int32_t>(rows);
}

TextArea sizeTextArea(const BoxLayout& layout, const BoxSettings& settings, const std::vector<LineExtent>& lines) {
    TextArea area;
    for (const LineExtent& line : lines) area.lineHeight = std::max(area.lineHeight, line.height);
    area.rows = countWrappedRows(lines, layout.textWidth, layout.rowWaste);
    if (settings.minTextLines != 0 && settings.minTextLines > area.rows) area.rows = settings.minTextLines;
    return withTextHeight(layout, area, low32((int64_t{area.rows} + 1) * area.lineHeight));
}

WindowPlace centreOnScreen(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight) {
    WindowPlace place;
    place.width = std::min(width, screenWidth);
    place.height = std::min(height, screenHeight);
    place.x = low32((int64_t{screenWidth} - place.width) / 2);
    place.y = low32((int64_t{screenHeight} - place.height) / 2);
    return place;
}

WindowPlace centreOnOwner(int32_t width, int32_t height, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    WindowPlace place;
    place.width = width;
    place.height = height;
    place.x = low32(left + (int64_t{right} - left - width) / 2);
    place.y = low32(top + (int64_t{bottom} - top - height) / 2);
    return place;
}

WindowPlace keepInWorkArea(const WindowPlace& place, const ScreenRect& workArea) {
    WindowPlace kept = place;
    kept.x = keepInside(place.x, place.width, workArea.left, workArea.right);
    kept.y = keepInside(place.y, place.height, workArea.top, workArea.bottom);
    return kept;
}

TextArea limitTextArea(const BoxLayout& layout, const TextArea& area, int32_t frameHeight, int32_t maxHeight) {
    const int64_t excess = int64_t{frameHeight} + area.clientHeight - maxHeight;
    if (excess <= 0) return area;
    int64_t textHeight = std::max<int64_t>(0, int64_t{area.textHeight} - excess);
    if (area.lineHeight > 0) textHeight -= textHeight % area.lineHeight;  // no row shown cut in half
    if (textHeight >= area.textHeight) return area;                       // never taller than measured
    return withTextHeight(layout, area, low32(textHeight));
}

BoxPlacement placeMeasuredBox(const BoxLayout& layout, const TextArea& area, const WindowPlace& first,
                              int32_t frameHeight, const ScreenRect& workArea) {
    BoxPlacement placement;
    placement.area = limitTextArea(layout, area, frameHeight, low32(int64_t{workArea.bottom} - workArea.top));
    WindowPlace window = first;
    window.y = shiftedTop(first.y, placement.area.growth);
    window.height = low32(int64_t{frameHeight} + placement.area.clientHeight);
    placement.window = keepInWorkArea(window, workArea);
    return placement;
}

int32_t shiftedTop(int32_t top, int32_t growth) { return low32(int64_t{top} - growth / 2); }
