// libFuzzer target for the viewer's picture argument: the command line as UTF-16 code units
// (little-endian bytes), through the name skipping, quote removal, extension and loader choice,
// and the folder list built from it with names cut from the same input.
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

    // The folder's names: pieces of the line between semicolons.
    std::vector<WideText> names;
    for (size_t start = 0; start <= line.size() && names.size() < 64;) {
        const size_t end = std::min(line.find(u';', start), line.size());
        names.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    FolderList list;
    size_t searches = 0;
    buildFolderList(list, argument, [&](const WideText&) {
        ++searches;
        return names;
    });
    require(searches == (argument.empty() ? 0 : 4), "not the four patterns");
    require(list.entries.size() == searches * names.size(), "entries lost or added");
    require(list.current <= list.entries.size(), "current position outside the list");
    if (list.current < list.entries.size()) require(list.entries[list.current] == picture, "current is another entry");
    for (size_t i = 0; i + 1 < list.entries.size(); ++i) {
        const int forward = compareIgnoringCase(list.entries[i], list.entries[i + 1]);
        require(forward <= 0, "entries out of order");
        require(sign(compareIgnoringCase(list.entries[i + 1], list.entries[i])) == -sign(forward), "order not symmetric");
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
