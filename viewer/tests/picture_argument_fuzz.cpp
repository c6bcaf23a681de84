// libFuzzer target for the viewer's picture argument: the command line as UTF-16 code units
// (little-endian bytes), through the name skipping, quote removal, extension and loader choice,
// and the folder list built from it with entries cut from the same input (a trailing backslash
// makes one a folder).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "folder_list.h"
#include "fuzz_checks.h"
#include "picture_path.h"

namespace {

int sign(int value) { return (value > 0) - (value < 0); }

bool endsWith(WideView text, WideView end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A file whose long name ends in one of the four picture extensions, letter case ignored.
bool keptInList(const FolderEntry& entry) {
    if (entry.isFolder) return false;
    for (const char* end : {".jpg", ".jpeg", ".gif", ".bmp"}) {
        const WideText wideEnd = widened(end);
        const WideView name = entry.name;
        if (name.size() >= wideEnd.size() &&
            compareIgnoringCase(name.substr(name.size() - wideEnd.size()), wideEnd) == 0)
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const WideText line = utf16Units<WideChar>(data, size);

    const WideText argument = pictureArgument(line);
    require(endsWith(line, argument), "the argument is not the rest of the line");
    const WideText picture = normalizePicturePath(argument);
    require(argument.size() - picture.size() <= 2 && argument.find(picture) <= 1, "quote removal took more");
    const WideText extension = pictureExtension(picture);
    require(extension.find(u'.') == WideText::npos, "an extension holding a full stop");
    if (!extension.empty()) {
        require(endsWith(picture, WideText(1, u'.') + extension) && picture.size() > extension.size() + 1,
                "the extension is not behind the last full stop");
    }
    (void)pictureKindOf(extension);

    // The folder's entries: pieces of the line between semicolons.
    std::vector<FolderEntry> entries;
    size_t kept = 0;
    for (size_t start = 0; start <= line.size() && entries.size() < 64;) {
        const size_t end = std::min(line.find(u';', start), line.size());
        WideText name = line.substr(start, end - start);
        const bool isFolder = !name.empty() && name.back() == u'\\';
        if (isFolder) name.pop_back();
        entries.push_back({name, isFolder});
        if (keptInList(entries.back())) ++kept;
        start = end + 1;
    }
    FolderList list;
    size_t searches = 0;
    buildFolderList(list, argument, [&](const WideText&) {
        ++searches;
        return entries;
    });
    require(searches == (argument.empty() ? 0 : 4), "not the four patterns");
    require(list.entries.size() == searches * kept, "picture files lost, or other entries kept");
    require(list.current <= list.entries.size(), "current position outside the list");
    if (list.current < list.entries.size()) require(list.entries[list.current] == picture, "current is another entry");
    for (size_t i = 0; i + 1 < list.entries.size(); ++i) {
        const int forward = compareIgnoringCase(list.entries[i], list.entries[i + 1]);
        require(forward <= 0, "entries out of order");
        require(sign(compareIgnoringCase(list.entries[i + 1], list.entries[i])) == -sign(forward),
                "order not symmetric");
    }
    StepDirection direction;
    if (folderStepForKey(list, true, false, &direction)) {
        for (int step = 0; step < 3; ++step) {
            (void)stepFolderList(list, step == 1 ? StepDirection::Back : direction);
            require(list.current < list.entries.size(), "a step left the list");
        }
    }
    return 0;
}
