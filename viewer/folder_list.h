#pragma once
#include <functional>
#include <vector>

#include "wide_text.h"

// The pictures of one folder in _stricmp order and the one being shown.
struct FolderList {
    std::vector<WideText> entries;  // folder part of the given path + name as listed
    size_t current = 0;             // entries.size() when the given picture is not listed
};

// One entry of the directory search: its long name and whether it is a folder.
struct FolderEntry {
    WideText name;
    bool isFolder = false;
};

// Entries matching a wildcard pattern, in the platform's listing order (listMatchingEntries).
// On Windows that includes folders and names whose 8.3 short form alone matches (scan.jpgx).
using FolderLister = std::function<std::vector<FolderEntry>(const WideText& pattern)>;

// Rebuilds the list from the folder of `path` (a picture path as given, quotes allowed) with the
// patterns *.jpg, *.jpeg, *.gif and *.bmp, keeping the files whose long name ends in one of those
// extensions (letter case ignored); the current entry is the one equal to the path.
void buildFolderList(FolderList& list, const WideText& path, const FolderLister& listNames);

enum class StepDirection { Forward, Back };

// The position one entry on or back from the current one, with wrap-around (from past the end:
// the first entry on, the last one back). The list must hold at least one entry.
size_t folderStepTarget(const FolderList& list, StepDirection direction);

// Moves the current position to folderStepTarget and returns the new entry's path. The list
// must hold at least one entry.
const WideText& stepFolderList(FolderList& list, StepDirection direction);

// The arrow key's step, or none: only with at least two entries.
bool folderStepForKey(const FolderList& list, bool rightArrow, bool leftArrow, StepDirection* direction);
