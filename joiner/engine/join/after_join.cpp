#include "after_join.h"

#include "path_name.h"

namespace {

const wchar_t* const TextFolderNotOpened = L"Output folder could not be opened!";
const wchar_t* const TextOutputNotOpened = L"Output file could not be opened!";
const wchar_t* const TextNotRecycled = L"Parts could not be moved to the Recycle Bin!";

// The parts deleted for good, each tried; the first that stays on disk is named.
bool deleteParts(JoinState& state, const PartNode* firstRead, std::wstring& undeleted) {
    const FileOps& files = *state.files;
    for (const PartNode* node = firstRead; node; node = node->next) {
        const std::wstring& path = node->entry.path;
        if (!files.remove(path) && files.exists(path) && undeleted.empty()) undeleted = lastNameComponent(path);
    }
    return undeleted.empty();
}

}  // namespace

bool afterJoinActions(JoinState& state, const JoinOutput& output, const JoinOptions& afterCopy, bool damaged) {
    // After a mismatch of any kind none runs: the window stays as it is to show which file is damaged.
    if (damaged) return false;
    JoinWindowOps& window = state.window;
    const std::wstring& outputPath = output.path;
    bool actionsDone = true;
    auto action = [&](bool done, const std::wstring& failure) {
        if (done) return;
        window.showStatus(failure, StatusRed, true);
        actionsDone = false;
    };
    if (afterCopy.openFolderWhenDone) {
        action(window.shellOpen(L"explorer", folderSelectParameters(outputPath)), TextFolderNotOpened);
    }
    if (afterCopy.openOutputWhenDone) action(window.shellOpen(outputPath, L""), TextOutputNotOpened);
    const PartList& parts = *state.parts;
    if (afterCopy.deletePartsWhenDone && parts.count > 0) {
        const bool append = output.append;
        const PartNode* firstRead = append ? parts.first->next : parts.first;
        if (afterCopy.useRecycleBin) {
            if (firstRead) action(window.recycleFiles(nulSeparatedPaths(parts, append)), TextNotRecycled);
        } else {
            std::wstring undeleted;
            const bool deleted = deleteParts(state, firstRead, undeleted);
            action(deleted, L"Part " + undeleted + L" could not be deleted!");
        }
    }
    if (afterCopy.clearListAfterJoin) window.removeAllForced();
    return actionsDone;
}

std::wstring folderSelectParameters(const std::wstring& outputPath) { return L"/n, /select,\"" + outputPath + L"\""; }

std::wstring nulSeparatedPaths(const PartList& parts, bool skipFirst) {
    std::wstring list;
    for (const PartNode* node = skipFirst && parts.first ? parts.first->next : parts.first; node; node = node->next) {
        list += node->entry.path;
        list += L'\0';
    }
    list += L'\0';
    return list;
}
