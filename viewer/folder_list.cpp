#include "folder_list.h"

#include <algorithm>

#include "picture_path.h"

void buildFolderList(FolderList& list, const std::string& path, const FolderLister& listNames) {
    list.entries.clear();
    list.current = 0;
    if (path.empty()) return;
    const std::string picture = normalizePicturePath(path);
    // The folder part ends at the last backslash; without one, at the last slash (which Windows
    // also takes as a separator); without either, the working folder is searched.
    size_t end = picture.rfind('\\');
    if (end == std::string::npos) end = picture.rfind('/');
    const std::string folder = end == std::string::npos ? std::string() : picture.substr(0, end + 1);
    for (const char* wildcard : {"*.jpg", "*.jpeg", "*.gif", "*.bmp"}) {
        for (const std::string& name : listNames(folder + wildcard)) list.entries.push_back(folder + name);
    }
    std::stable_sort(list.entries.begin(), list.entries.end(),
                     [](const std::string& left, const std::string& right) { return compareIgnoringCase(left, right) < 0; });
    list.current = std::find(list.entries.begin(), list.entries.end(), picture) - list.entries.begin();
}

const std::string& stepFolderList(FolderList& list, StepDirection direction) {
    const size_t count = list.entries.size();
    if (direction == StepDirection::Forward) {
        list.current = list.current + 1 >= count ? 0 : list.current + 1;
    } else {
        list.current = list.current == 0 || list.current >= count ? count - 1 : list.current - 1;
    }
    return list.entries[list.current];
}

bool folderStepForKey(const FolderList& list, bool rightArrow, bool leftArrow, StepDirection* direction) {
    if (list.entries.size() < 2 || (!rightArrow && !leftArrow)) return false;
    *direction = rightArrow ? StepDirection::Forward : StepDirection::Back;
    return true;
}
