#include "adding.h"

#include "command_line.h"

bool autoLoadOn(bool autoLoadDisabled, bool shiftHeld) { return autoLoadDisabled == shiftHeld; }

ChosenFiles splitChosenFiles(const wchar_t* buffer, std::size_t capacity) {
    ChosenFiles chosen;
    std::size_t i = 0;
    while (i < capacity && buffer[i]) ++i;
    chosen.first.assign(buffer, i);
    // At each NUL: a second NUL ends the list, anything else starts the next name.
    while (i + 1 < capacity && buffer[i + 1]) {
        const std::size_t start = ++i;
        while (i < capacity && buffer[i]) ++i;
        chosen.names.emplace_back(buffer + start, i - start);
    }
    return chosen;
}

bool addChosenFiles(Discovery& discovery, const ChosenFiles& chosen, bool autoLoad) {
    for (const std::wstring& name : chosen.names)
        addPartInFolder(discovery, chosen.first, InsertAtEnd, name, SizeUnknown);
    if (!chosen.names.empty()) return false;
    if (discovery.parts.count == 0 && autoLoad) return autoLoadParts(discovery, chosen.first, InsertAtEnd);
    addPartFile(discovery, InsertAtEnd, chosen.first, SizeUnknown);
    return false;
}

bool addCommandLineParts(Discovery& discovery, const std::wstring& commandLine, bool autoLoad) {
    bool autoLoaded = false;
    std::int32_t k = 0;
    for (const CommandLineArgument& argument : commandLineArguments(commandLine)) {
        if (k == 0 && autoLoad && argument.endsText) {
            autoLoaded = autoLoadParts(discovery, argument.path, 0);
        } else {
            addPartFile(discovery, k, argument.path, SizeUnknown);
            ++k;
        }
    }
    return autoLoaded;
}

bool addDroppedItems(Discovery& discovery, const std::vector<DroppedItem>& items, std::int32_t position, bool autoLoad,
                     bool recurse) {
    bool autoLoaded = false;
    const bool single = items.size() == 1;
    // Visited from the last to the first: each goes behind the one before, so a drop onto a row
    // lands in reverse order there.
    for (std::size_t n = items.size(); n-- > 0;) {
        const DroppedItem& item = items[n];
        if (!item.attributesKnown) continue;
        if (item.isFolder) {
            scanFolder(discovery, position, item.path, recurse);
        } else if (single && discovery.parts.count == 0 && autoLoad) {
            autoLoaded = autoLoadParts(discovery, item.path, position);
        } else {
            if (position != InsertAtEnd) ++position;
            addPartFile(discovery, position, item.path, SizeUnknown);
        }
    }
    return autoLoaded;
}

void endBatch(Discovery& discovery, std::uint32_t countBefore, bool autoLoaded) {
    showAddedCount(discovery, discovery.parts.count - countBefore, autoLoaded);
    discovery.ops.refreshListView();
}
