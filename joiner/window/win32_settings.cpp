// The settings file on the window's side: found next to the executable or in the user's
// application data (whichever copy was written last), read once while the window is set up,
// replaced when it is destroyed. Every failure is silent.
#include "file_io.h"
#include "settings_file.h"
#include "win32_joiner_window.h"

#include <shlobj.h>

namespace {

// A path cut short by the buffer would name some other file: then there is no settings file.
std::optional<SettingsPlaces> placesOfSettings() {
    const std::optional<std::wstring> program = executablePath();
    if (!program) return std::nullopt;
    wchar_t userData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, userData))) userData[0] = 0;
    return settingsPlaces(*program, userData);
}

// Opened sharing everything, so that another instance's replacing write goes ahead meanwhile.
std::optional<SettingsCopy> readSettings(const std::wstring& path) {
    const FileHandle file = openFileSharedForReading(path);
    if (file == InvalidFile) return std::nullopt;
    SettingsCopy copy;
    copy.bytes.resize(SettingsFileSize);
    const std::int64_t got = readFileBlock(file, copy.bytes.data(), SettingsFileSize);
    copy.bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    FileStamp stamp;
    if (fileStampOf(file, stamp)) copy.writeTime = stamp.writeTime;
    closeFile(file);
    return copy;
}

// Written and flushed under a name of its own, then renamed over the old file: a reader, or a
// crash half way, never meets an empty or half-written file under the settings file's name.
bool replaceSettings(const std::wstring& path, const std::array<std::uint8_t, SettingsFileSize>& bytes) {
    const std::wstring temporary = path + L".new";
    const FileHandle file = createFileAlways(temporary);
    if (file == InvalidFile) return false;
    const bool written = writeFileBlock(file, bytes.data(), static_cast<std::uint32_t>(bytes.size())) ==
                             static_cast<std::int64_t>(bytes.size()) &&
                         flushFile(file);
    const bool closed = closeFile(file);
    if (written && closed && renameFileReplacing(temporary, path)) return true;
    deleteFileAt(temporary);
    return false;
}

bool makeFolder(const std::wstring& folder) {
    return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

SettingsFileAccess systemSettingsAccess() { return {readSettings, replaceSettings, makeFolder, pathExists}; }

}  // namespace

JoinOptions loadJoinOptions() {
    const std::optional<SettingsPlaces> places = placesOfSettings();
    if (!places) return JoinOptions{};
    const std::optional<std::vector<std::uint8_t>> bytes = readSettingsBytes(*places, systemSettingsAccess());
    if (!bytes) return JoinOptions{};
    return optionsFromSettings(bytes->data(), bytes->size());
}

void saveJoinOptions(JoinerWindow& window) {
    const std::optional<SettingsPlaces> places = placesOfSettings();
    if (!places) return;
    writeSettingsBytes(*places, systemSettingsAccess(), encodeSettings(readOptions(window)));
}
