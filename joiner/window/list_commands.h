#pragma once
// The list commands (up, down, sort, remove, remove all), the output path that follows the first
// entry, and the texts the list view shows. They work on the part list and on the list view's rows
// through ListRows, so that a model of rows with selection flags can stand in for the control.
#include "part_list.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Item states of a row, the Win32 LVIS_* values.
constexpr std::uint32_t RowSelected = 0x0002;
constexpr std::uint32_t RowFocused = 0x0001;
constexpr std::uint32_t RowStateMask = 0x000F;  // selected, focused, cut, drop-highlighted

struct ListRows {
    std::function<std::int32_t()> selectedCount;
    // The first selected row after `after` (-1: from the start), or -1.
    std::function<std::int32_t(std::int32_t after)> nextSelected;
    std::function<std::uint32_t(std::int32_t row)> state;  // within RowStateMask
    std::function<void(std::int32_t row, std::uint32_t state)> setState;
    std::function<void(std::int32_t row)> deleteRow;
    std::function<void()> deleteAll;
    std::function<void()> clearSelectionAndFocus;
    // Redraws rows 0 to count and repaints at once.
    std::function<void()> redraw;
};

// What the commands need of the rest of the window.
struct ListWindow {
    PartList& parts;
    ListRows rows;
    std::function<bool()> joinRunning;
    std::function<JoinOptions()> readOptions;
    std::function<void()> updateOutputPath;
    std::function<void(const std::wstring& text, std::uint32_t colour, bool timed)> showStatus;
    // resetStatus when a pinned message shows.
    std::function<void()> endPinnedStatus;
    // Empties the output path box.
    std::function<void()> clearOutputPath;
};

// Every command that would change the list or the options refuses while a join runs, in red.
bool refusedWhileJoining(ListWindow& window);
void moveUp(ListWindow& window);
void moveDown(ListWindow& window);
void sortList(ListWindow& window);
void removeSelected(ListWindow& window);
void removeAll(ListWindow& window, bool forced);

// The output path the user had before append mode put the first part's path into the box.
struct OutputPathMemory {
    std::optional<std::wstring> savedOutputPath;
    bool appendShown = false;  // the box shows the first part's path since append mode came on
};

// The output path box's new text after the list or append mode changed.
std::wstring outputPathFor(const PartList& parts, bool appendMode, const std::wstring& boxText,
                           OutputPathMemory& memory);

// The text of a cell (column 0 path, 1 size, 2 status), pointing into the entry; none otherwise.
const wchar_t* cellText(const PartList& parts, std::int32_t row, std::int32_t column);
// The tooltip of a row; none for a row without an entry.
std::optional<std::wstring> buildItemTip(const PartList& parts, std::int32_t row);
