#pragma once
// The 22-byte settings file next to the executable: where it lies, its bytes, and the changes that
// reading it makes, in the order they are made. Plain functions of their input, so that a fuzzer
// can feed them any bytes.
#include "join_options.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

constexpr std::size_t SettingsFileSize = 22;

// The executable's path without its three-letter extension; none when the path has no such extension.
std::optional<std::wstring> settingsFilePath(const std::wstring& executablePath);

std::array<std::uint8_t, SettingsFileSize> encodeSettings(const JoinOptions& options);

// The two places of the same file: next to the program, and a per-user copy for a program folder
// that cannot be written (a program installed under Program Files).
struct SettingsPlaces {
    std::wstring besideProgram;
    std::wstring userFolder;  // <per-user application data>\Seamwright; empty when that is unknown
    std::wstring inUserFolder;
};
// None when the executable's path has no three-letter extension (then there is no settings file).
std::optional<SettingsPlaces> settingsPlaces(const std::wstring& executablePath, const std::wstring& userDataFolder);

// The file access the two places need; the Windows build uses the system's, tests refuse at will.
struct SettingsFileAccess {
    // Up to SettingsFileSize bytes from the start of the file (none read: empty); none when it
    // cannot be opened.
    std::function<std::optional<std::vector<std::uint8_t>>(const std::wstring& path)> read;
    // Creates or truncates the file and writes the bytes; false when that did not happen in full.
    std::function<bool(const std::wstring& path, const std::array<std::uint8_t, SettingsFileSize>& bytes)> write;
    // Creates the folder; true when it exists afterwards.
    std::function<bool(const std::wstring& folder)> makeFolder;
    // Whether the existing file opens for writing, as writing it needs; it is left unchanged.
    std::function<bool(const std::wstring& path)> writable;
};

// The bytes of the file that counts, the one the last write went to: the one next to the program
// whenever it can be opened (portable use), except that a per-user one wins over one that can no
// longer be written (the program's folder became read-only after a run); none when neither opens.
std::optional<std::vector<std::uint8_t>> readSettingsBytes(const SettingsPlaces& places, const SettingsFileAccess& access);
// Writes next to the program, or where that fails into the per-user folder (made when missing).
// False when neither place took the bytes; the caller says nothing either way.
bool writeSettingsBytes(const SettingsPlaces& places, const SettingsFileAccess& access,
                        const std::array<std::uint8_t, SettingsFileSize>& bytes);

// Each change a settings file can make to the window as it stands after start-up. The window
// carries each out through the same operation as the user's own action where there is one.
enum class SettingsChange {
    CheckAlwaysOnTop,     // toggleAlwaysOnTop, then topmost once more
    UntickAutoSort,
    TickAppend,           // appendToggled
    UncheckClearList,
    ShowHashGroup,        // toggleHashGroup
    TickCrc,              // crcToggled
    TickMd5,              // md5Toggled
    TickExitWhenDone,
    TickOpenOutput,
    CheckAutoLoadDisabled,
    CheckRecurse,
    TickDeleteParts,
    TickOpenFolder,
    UncheckRecycleBin,
    SortByWholePath,      // unchecks 40015 and sets the whole-path flag, without sorting
    UncheckTestMissing,
    UncheckTestSizes,
};

// The changes that the file's first `length` bytes ask for, in the order they are applied;
// none for a file shorter than 8 bytes or of another version.
std::vector<SettingsChange> settingsChanges(const std::uint8_t* bytes, std::size_t length);
