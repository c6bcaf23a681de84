#include "list_commands.h"

#include "window_ops.h"

namespace {

// Exchanges two adjacent entries and their rows' states, so selection and focus travel with them.
void exchangeRows(ListWindow& window, std::int32_t a, std::int32_t b) {
    swapEntries(window.parts, a, b);
    const std::uint32_t stateA = window.rows.state(a);
    const std::uint32_t stateB = window.rows.state(b);
    window.rows.setState(a, stateB);
    window.rows.setState(b, stateA);
}

void finishChange(ListWindow& window) {
    window.endPinnedStatus();
    window.rows.redraw();
}

}  // namespace

bool refusedWhileJoining(ListWindow& window) {
    if (!window.joinRunning()) return false;
    window.showStatus(L"Join operation is in progress!", StatusRed, true);
    return true;
}

void moveUp(ListWindow& window) {
    if (refusedWhileJoining(window)) return;
    if (window.rows.selectedCount() == 0) {
        window.showStatus(L"You have not selected any files to move!", StatusRed, true);
        return;
    }
    for (std::int32_t i = window.rows.nextSelected(-1); i >= 0; i = window.rows.nextSelected(i)) {
        if (i == 0) continue;
        exchangeRows(window, i, i - 1);
        if (i == 1) window.updateOutputPath();
    }
    finishChange(window);
}

void moveDown(ListWindow& window) {
    if (refusedWhileJoining(window)) return;
    if (window.rows.selectedCount() == 0) {
        window.showStatus(L"You have not selected any files to move!", StatusRed, true);
        return;
    }
    for (std::int32_t n = static_cast<std::int32_t>(window.parts.count) - 2; n >= 0; --n) {
        if (!(window.rows.state(n) & RowSelected)) continue;
        exchangeRows(window, n, n + 1);
        if (n == 0) window.updateOutputPath();
    }
    finishChange(window);
}

void sortList(ListWindow& window) {
    if (refusedWhileJoining(window)) return;
    if (window.parts.count == 0) return;
    if (sortParts(window.parts, window.readOptions())) window.updateOutputPath();
    window.rows.clearSelectionAndFocus();
    finishChange(window);
}

void removeSelected(ListWindow& window) {
    if (refusedWhileJoining(window)) return;
    for (std::int32_t i = window.rows.nextSelected(-1); i >= 0; i = window.rows.nextSelected(i - 1)) {
        window.rows.deleteRow(i);
        removeAt(window.parts, i);
        if (i == 0) window.updateOutputPath();
    }
    window.endPinnedStatus();
}

void removeAll(ListWindow& window, bool forced) {
    if (!forced && refusedWhileJoining(window)) return;
    window.rows.deleteAll();
    clear(window.parts);
    window.clearOutputPath();
    window.endPinnedStatus();
}

std::wstring outputPathFor(const PartList& parts, bool appendMode, const std::wstring& boxText,
                           OutputPathMemory& memory) {
    if (!parts.first) return L"";
    if (appendMode) {
        // Only the text from before append mode is kept; later the box holds a part's path.
        if (!memory.appendShown && !boxText.empty()) memory.savedOutputPath = boxText;
        memory.appendShown = true;
        return parts.first->entry.path;
    }
    memory.appendShown = false;
    if (memory.savedOutputPath) {
        std::wstring saved = *memory.savedOutputPath;
        memory.savedOutputPath.reset();
        return saved;
    }
    return defaultOutputPath(parts.first->entry).value_or(L"");
}

const wchar_t* cellText(const PartList& parts, std::int32_t row, std::int32_t column) {
    const PartEntry* entry = entryAt(parts, row);
    if (!entry) return nullptr;
    switch (column) {
    case 0: return entry->path.c_str();
    case 1: return entry->sizeText.c_str();
    case 2: return partStatusColumnText(entry->status);
    }
    return nullptr;
}

std::optional<std::wstring> buildItemTip(const PartList& parts, std::int32_t row) {
    const PartEntry* entry = entryAt(parts, row);
    if (!entry) return std::nullopt;
    return L"Path:\t " + entry->path + L"\r\nSize:\t " + entry->sizeText + L"\r\nOrdinal:\t " +
           std::to_wstring(row + 1) + L"\r\nStatus:\t " + partStatusLongText(entry->status) + entry->checksumNote;
}
