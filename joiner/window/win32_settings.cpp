// The settings file on the window's side: found next to the executable (or, where the program's
// folder or the file there cannot be written, in the user's application data), read once while the
// window is set up, written when it is destroyed. Every failure is silent.
#include "resource_ids.h"
#include "settings_file.h"
#include "win32_joiner_window.h"

#include <shlobj.h>

#include <memory>

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using FileHolder = std::unique_ptr<void, HandleCloser>;

FileHolder holdFile(HANDLE handle) { return FileHolder(handle == INVALID_HANDLE_VALUE ? nullptr : handle); }

// A path cut short by the buffer would name some other file: then there is no settings file.
std::optional<SettingsPlaces> placesOfSettings() {
    const std::optional<std::wstring> program = executablePath();
    if (!program) return std::nullopt;
    wchar_t userData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, userData))) userData[0] = 0;
    return settingsPlaces(*program, userData);
}

std::optional<std::vector<std::uint8_t>> readSettings(const std::wstring& path) {
    FileHolder file = holdFile(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes(SettingsFileSize);
    DWORD got = 0;
    if (!ReadFile(file.get(), bytes.data(), SettingsFileSize, &got, nullptr)) got = 0;
    bytes.resize(got);
    return bytes;
}

bool writeSettings(const std::wstring& path, const std::array<std::uint8_t, SettingsFileSize>& bytes) {
    DWORD written = 0;
    {
        FileHolder file = holdFile(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        if (WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size()) {
            return true;
        }
    }
    // Emptied but not written: removed, so that it does not hide the per-user copy at the next start.
    DeleteFileW(path.c_str());
    return false;
}

bool makeFolder(const std::wstring& folder) {
    return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Opened as writing opens it, but without truncating: the file stays as it is.
bool canWriteSettings(const std::wstring& path) {
    return holdFile(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)) != nullptr;
}

SettingsFileAccess systemSettingsAccess() { return {readSettings, writeSettings, makeFolder, canWriteSettings}; }

void check(JoinerWindow& window, int id) { CheckDlgButton(window.hwnd, id, BST_CHECKED); }

void applyChange(JoinerWindow& window, SettingsChange change) {
    switch (change) {
    case SettingsChange::CheckAlwaysOnTop:
        toggleAlwaysOnTop(window);
        SetWindowPos(window.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        break;
    case SettingsChange::UntickAutoSort:
        CheckDlgButton(window.hwnd, IDC_AUTO_SORT, BST_UNCHECKED);
        break;
    case SettingsChange::TickAppend:
        check(window, IDC_APPEND);
        appendToggled(window);
        break;
    case SettingsChange::UncheckClearList:
        setMenuCheck(window, IDM_CLEAR_AFTER_JOIN, false);
        break;
    case SettingsChange::ShowHashGroup:
        toggleHashGroup(window);
        break;
    case SettingsChange::TickCrc:
        check(window, IDC_CRC_CHECK);
        crcToggled(window);
        break;
    case SettingsChange::TickMd5:
        check(window, IDC_MD5_CHECK);
        md5Toggled(window);
        break;
    case SettingsChange::TickExitWhenDone:
        check(window, IDC_EXIT_WHEN_DONE);
        break;
    case SettingsChange::TickOpenOutput:
        check(window, IDC_OPEN_OUTPUT);
        break;
    case SettingsChange::CheckAutoLoadDisabled:
        setMenuCheck(window, IDM_DISABLE_AUTOLOAD, true);
        break;
    case SettingsChange::CheckRecurse:
        setMenuCheck(window, IDM_RECURSE, true);
        break;
    case SettingsChange::TickDeleteParts:
        check(window, IDC_DELETE_PARTS);
        break;
    case SettingsChange::TickOpenFolder:
        check(window, IDC_OPEN_FOLDER);
        break;
    case SettingsChange::UncheckRecycleBin:
        setMenuCheck(window, IDM_RECYCLE_BIN, false);
        break;
    case SettingsChange::SortByWholePath:
        // The list is still empty: nothing to re-sort.
        setMenuCheck(window, IDM_SORT_LAST_NUMBER, false);
        window.fullPathSort = true;
        break;
    case SettingsChange::UncheckTestMissing:
        setMenuCheck(window, IDM_TEST_MISSING, false);
        break;
    case SettingsChange::UncheckTestSizes:
        setMenuCheck(window, IDM_TEST_SIZES, false);
        break;
    }
}

}  // namespace

void loadJoinOptions(JoinerWindow& window) {
    const std::optional<SettingsPlaces> places = placesOfSettings();
    if (!places) return;
    const std::optional<std::vector<std::uint8_t>> bytes = readSettingsBytes(*places, systemSettingsAccess());
    if (!bytes) return;
    for (SettingsChange change : settingsChanges(bytes->data(), bytes->size())) applyChange(window, change);
}

void saveJoinOptions(JoinerWindow& window) {
    const std::optional<SettingsPlaces> places = placesOfSettings();
    if (!places) return;
    writeSettingsBytes(*places, systemSettingsAccess(), encodeSettings(readOptions(window)));
}
