#pragma once
// The 22-byte settings file next to the executable (or its per-user copy): where it lies, its
// bytes, the options they give, and which copy counts. Plain functions of their input, so that a
// fuzzer can feed them any bytes.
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

// Version 1, revision 7, the options as 0 or 1, and byte 21 (which no reader of the options looks
// at) 0: writeSettingsBytes puts the copy's sequence number there.
std::array<std::uint8_t, SettingsFileSize> encodeSettings(const JoinOptions& options);

// The options the file's first `length` bytes give, starting from JoinOptions{}. A file shorter
// than 8 bytes or of another version gives the defaults; a byte the file lacks, or that its
// revision does not carry, keeps its option's default.
JoinOptions optionsFromSettings(const std::uint8_t* bytes, std::size_t length);

// The two places of the same file: next to the program, and a per-user copy for a program folder
// that cannot be written (a program installed under Program Files).
struct SettingsPlaces {
    std::wstring besideProgram;
    std::wstring userFolder;  // <per-user application data>\Seamwright; empty when that is unknown
    std::wstring inUserFolder;
};
// None when the executable's path has no three-letter extension (then there is no settings file).
std::optional<SettingsPlaces> settingsPlaces(const std::wstring& executablePath, const std::wstring& userDataFolder);

// One copy as read: up to SettingsFileSize bytes from its start, and its last write time (any
// steadily rising count; 0 when unknown).
struct SettingsCopy {
    std::vector<std::uint8_t> bytes;
    std::uint64_t writeTime = 0;
};

// The file access the two places need; the Windows build uses the system's, tests refuse at will.
struct SettingsFileAccess {
    // None when the file cannot be opened.
    std::function<std::optional<SettingsCopy>(const std::wstring& path)> read;
    // Replaces the file with the bytes in one step (written under a temporary name, then renamed
    // over it), so that a reader sees the old file or the new one, never a part; false when the
    // file was not replaced, and then it is as it was.
    std::function<bool(const std::wstring& path, const std::array<std::uint8_t, SettingsFileSize>& bytes)> replace;
    // Creates the folder; true when it exists afterwards.
    std::function<bool(const std::wstring& folder)> makeFolder;
    // Whether anything exists under the path (a copy that is there but cannot be read).
    std::function<bool(const std::wstring& path)> exists;
};

// The bytes of the copy the last write went to: of the copies that carry options, the one with
// the later sequence number, or where that cannot tell (a copy written by an older program) the
// later write time, the one next to the program when both are equal; none when neither opens.
std::optional<std::vector<std::uint8_t>> readSettingsBytes(const SettingsPlaces& places,
                                                           const SettingsFileAccess& access);
// Writes next to the program, or where that fails into the per-user folder (made when missing),
// numbered one past the other copy so that it counts as the newer one however many runs follow
// (with no number where the other copy is there but cannot be read: then the write time decides).
// False when neither place took the bytes; the caller says nothing either way.
bool writeSettingsBytes(const SettingsPlaces& places, const SettingsFileAccess& access,
                        std::array<std::uint8_t, SettingsFileSize> bytes);
