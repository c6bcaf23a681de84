#pragma once
// The 22-byte settings file next to the executable: where it lies, its bytes, and the changes that
// reading it makes, in the order they are made. Plain functions of their input, so that a fuzzer
// can feed them any bytes.
#include "join_options.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr std::size_t SettingsFileSize = 22;

// The executable's path without its three-letter extension; none when the path has no such extension.
std::optional<std::wstring> settingsFilePath(const std::wstring& executablePath);

std::array<std::uint8_t, SettingsFileSize> encodeSettings(const JoinOptions& options);

// Each change a settings file can make to the window as it stands after start-up. The window
// carries each out through the same operation as the user's own action where there is one.
enum class SettingsChange {
    CheckAlwaysOnTop,     // toggleAlwaysOnTop, then topmost once more
    UntickAutoSort,
    TickAppend,           // appendToggled
    UncheckClearList,
    ShowHashGroup,        // applyHashVisibility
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
