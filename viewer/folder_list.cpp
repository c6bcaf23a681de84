#include "folder_list.h"

#include <algorithm>

#include "picture_path.h"

namespace {

// A file the viewer can open by its long name: the search's short-name matches (scan.jpgx,
// photo.jpg~) and folders named like pictures are no pictures.
bool isPictureFile(const FolderEntry& entry) {
    if (entry.isFolder) return false;
    const size_t dot = entry.name.rfind(u'.');
    return dot != WideText::npos && pictureKindOf(WideView(entry.name).substr(dot + 1)) != PictureKind::None;
}

}  // namespace

void buildFolderList(FolderList& list, const WideText& path, const FolderLister& listNames) {
    list.entries.clear();
    list.current = 0;
    if (path.empty()) return;
    const WideText picture = normalizePicturePath(path);
    // The folder part ends at the last backslash; without one, at the last slash (which Windows
    // also takes as a separator); without either, the working folder is searched.
    size_t end = picture.rfind(u'\\');
    if (end == WideText::npos) end = picture.rfind(u'/');
    const WideText folder = end == WideText::npos ? WideText() : picture.substr(0, end + 1);
    for (const char* wildcard : {"*.jpg", "*.jpeg", "*.gif", "*.bmp"}) {
        for (const FolderEntry& entry : listNames(folder + widened(wildcard))) {
            if (isPictureFile(entry)) list.entries.push_back(folder + entry.name);
        }
    }
    // By UTF-16 code unit, only A to Z folded: one order for every name, whatever the code page.
    // Sorting the ANSI bytes would order differently where a code page puts letters out of their
    // UTF-16 order (Š, Œ, Ž, Ÿ and € in 1252; kanji and half-width katakana in Shift-JIS), and
    // could not hold names the code page lacks.
    std::stable_sort(list.entries.begin(), list.entries.end(),
                     [](const WideText& left, const WideText& right) { return compareIgnoringCase(left, right) < 0; });
    list.current = std::find(list.entries.begin(), list.entries.end(), picture) - list.entries.begin();
}

size_t folderStepTarget(const FolderList& list, StepDirection direction) {
    const size_t count = list.entries.size();
    if (direction == StepDirection::Forward) return list.current + 1 >= count ? 0 : list.current + 1;
    return list.current == 0 || list.current >= count ? count - 1 : list.current - 1;
}

const WideText& stepFolderList(FolderList& list, StepDirection direction) {
    list.current = folderStepTarget(list, direction);
    return list.entries[list.current];
}

bool folderStepForKey(const FolderList& list, bool rightArrow, bool leftArrow, StepDirection* direction) {
    if (list.entries.size() < 2 || (!rightArrow && !leftArrow)) return false;
    *direction = rightArrow ? StepDirection::Forward : StepDirection::Back;
    return true;
}
