// Sizes and positions of the box from its settings and the measured text lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "display_scale.h"

inline constexpr int32_t baseButtonGap = 5;  // 96-DPI pixels between two buttons

// Every length in the pixels of the display the box is on; at 96 DPI they are the ones the options
// and the font size name.
struct BoxLayout {
    int32_t margin = 0;
    int32_t buttonHeight = 0;
    int32_t buttonWidth = 0;
    int32_t buttonCount = 0;
    int32_t buttonRowWidth = 0;
    int32_t clientWidth = 0;
    int32_t textWidth = 0;
    int32_t firstButtonX = 0;
    int32_t firstTextHeight = 0;
    int32_t firstButtonTop = 0;
    int32_t firstClientHeight = 0;
    int32_t buttonGap = 0;
    int64_t rowWaste = 0;  // charged for each further row of a wrapped line: 2F at 96 DPI
};

struct LineExtent {
    int32_t width = 0;
    int32_t height = 0;
};

// The text area once the lines are measured; growth is negative when the box shrinks.
struct TextArea {
    int32_t rows = 0;
    int32_t lineHeight = 0;
    int32_t textHeight = 0;
    int32_t growth = 0;
    int32_t clientHeight = 0;
    int32_t buttonTop = 0;
};

struct WindowPlace {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// A rectangle on the virtual screen, right and bottom excluded; monitors left of or above the
// primary one have negative coordinates.
struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The measured box as it is finally shown.
struct BoxPlacement {
    TextArea area;
    WindowPlace window;
};

// The box at `dpi`: each length is taken in 96-DPI pixels (the font size as pixels, /BW, /WW and
// the gap between buttons) and scaled by dpi / 96, rounded once; the sums are made of the rounded
// lengths, so the margins and gaps stay equal on both sides.
BoxLayout computeBoxLayout(const BoxSettings& settings, int32_t dpi);

// Left edge of button `button` (counted from 1).
int32_t buttonLeft(const BoxLayout& layout, int32_t button);

// The text split at each CR; an empty text is one empty line.
std::vector<std::string> splitTextLines(std::string_view text);

// The characters a line of the text control shows: the control takes "&" as the mark of an
// underlined letter and "&&" as one "&". A lone "&" at the end of a line is kept, so that a
// doubt measures the line wider, never narrower than drawn.
std::string shownText(std::string_view line);

// Rows the lines take when wrapped into textWidth, each extra row of a line charged 2F of waste.
int32_t countTextRows(const std::vector<LineExtent>& lines, int32_t textWidth, int32_t fontSize);

// The same with the waste of each further row given in pixels (the layout's rowWaste).
int32_t countWrappedRows(const std::vector<LineExtent>& lines, int32_t textWidth, int64_t rowWaste);

TextArea sizeTextArea(const BoxLayout& layout, const BoxSettings& settings, const std::vector<LineExtent>& lines);

// Outer size limited to the screen and centred on it.
WindowPlace centreOnScreen(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight);

// Centred on the owner's window rectangle.
WindowPlace centreOnOwner(int32_t width, int32_t height, int32_t left, int32_t top, int32_t right, int32_t bottom);

// Moved into the work area where it sticks out. A place larger than the work area keeps its
// top-left corner there, so that the title bar stays within reach.
WindowPlace keepInWorkArea(const WindowPlace& place, const ScreenRect& workArea);

// The text area made lower, by whole rows, where the box (its frame adding frameHeight to the
// client height) would be taller than maxHeight: the buttons below the text stay on the screen.
TextArea limitTextArea(const BoxLayout& layout, const TextArea& area, int32_t frameHeight, int32_t maxHeight);

// Where the measured box goes: moved by half its growth from its first place, its text limited
// to the work area's height, and the whole box kept inside the work area.
BoxPlacement placeMeasuredBox(const BoxLayout& layout, const TextArea& area, const WindowPlace& first,
                              int32_t frameHeight, const ScreenRect& workArea);

// The window's top after its client height changed by `growth`: it moves by half of it.
int32_t shiftedTop(int32_t top, int32_t growth);
