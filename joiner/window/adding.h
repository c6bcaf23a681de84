#pragma once
// The four ways files reach the list (Open dialog, folder, command line, drop), as decisions on
// their inputs: which discovery operation each item goes to, at which position, and whether the
// automatic loading of siblings applies.
#include "part_discovery.h"

#include <cstddef>
#include <string>
#include <vector>

// Auto-load is off when its menu item says so, inverted while Shift is held where Shift counts.
bool autoLoadOn(bool autoLoadDisabled, bool shiftHeld);

// The Open dialog's result buffer: either one full path, or a folder followed by the chosen
// names, each ended by a NUL and the whole by one more. Read at most `capacity` units.
struct ChosenFiles {
    std::wstring first;               // the one path, or the folder
    std::vector<std::wstring> names;  // empty when one file was chosen
};
ChosenFiles splitChosenFiles(const wchar_t* buffer, std::size_t capacity);

// Each returns whether automatic loading ran (for the count report).
bool addChosenFiles(Discovery& discovery, const ChosenFiles& chosen, bool autoLoad);
bool addCommandLineParts(Discovery& discovery, const std::wstring& commandLine, bool autoLoad);

struct DroppedItem {
    std::wstring path;
    bool attributesKnown;  // false: the item is skipped
    bool isFolder;
};
// items in the drop's own order; position is the row under the drop point or InsertAtEnd.
bool addDroppedItems(Discovery& discovery, const std::vector<DroppedItem>& items, std::int32_t position, bool autoLoad,
                     bool recurse);

// The end of every batch: the count report and one refresh of the list view.
void endBatch(Discovery& discovery, std::uint32_t countBefore, bool autoLoaded);
