// The settings file on the window's side: found next to the executable, read once while the
// window is set up, written when it is destroyed. Every failure is silent.
#include "resource_ids.h"
#include "settings_file.h"
#include "win32_joiner_window.h"

#include <memory>

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using FileHolder = std::unique_ptr<void, HandleCloser>;

FileHolder holdFile(HANDLE handle) { return FileHolder(handle == INVALID_HANDLE_VALUE ? nullptr : handle); }

// A path cut short by the buffer would name some other file: then there is no settings file.
std::optional<std::wstring> settingsPath() {
    const std::optional<std::wstring> program = executablePath();
    return program ? settingsFilePath(*program) : std::nullopt;
}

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
        applyHashVisibility(window);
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
    const std::optional<std::wstring> path = settingsPath();
    if (!path) return;
    FileHolder file = holdFile(
        CreateFileW(path->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    std::uint8_t bytes[SettingsFileSize] = {};
    DWORD got = 0;
    if (!ReadFile(file.get(), bytes, SettingsFileSize, &got, nullptr)) return;
    for (SettingsChange change : settingsChanges(bytes, got)) applyChange(window, change);
}

void saveJoinOptions(JoinerWindow& window) {
    const std::optional<std::wstring> path = settingsPath();
    if (!path) return;
    FileHolder file = holdFile(CreateFileW(path->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    const auto bytes = encodeSettings(readOptions(window));
    DWORD written = 0;
    WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}
