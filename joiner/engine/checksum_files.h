#pragma once
// The checksum files that come with split downloads: .sfv (CRC-32 of each file) and .md5 (MD5 of
// each file), read from outside input, and the names in them matched to the parts and the output.
#include "file_io.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class ChecksumKind : std::uint8_t { Crc32, Md5 };

// One usable line: the name as written (folders included, bytes as in the file) and the hex digits.
// Both point into the bytes that were read.
struct ChecksumLine {
    std::string_view name;
    std::string_view hex;
};

// Lines of an .sfv ("name CRC", the last field 8 hex digits, ';' starts a comment) or of an .md5
// (md5sum's "hash  name" / "hash *name", or "MD5 (name) = hash"). Lines that do not fit, have bad
// hex or hold a NUL byte are left out; a UTF-8 byte order mark at the start is skipped.
std::vector<ChecksumLine> readChecksumLines(ChecksumKind kind, const std::uint8_t* bytes, std::size_t size);

// The file name a listed name stands for: what follows its last '\' or '/'; empty for a folder.
std::string_view lastNameComponent(std::string_view name);

// How names are compared: a listed name may be UTF-8 or in the ANSI code page, and names match
// without regard to case. The Windows build supplies the system's (platformNameRules).
struct NameRules {
    std::wstring (*fromAnsi)(std::string_view bytes);
    // The same key for two names exactly when they are equal without regard to case.
    std::wstring (*caseKey)(const std::wstring& name);
};
NameRules platformNameRules();

// One value a checksum file gives for a file.
struct ListedChecksum {
    bool listed = false;
    std::wstring checksumFile;  // the checksum file's name, without its folder
    std::string expected;       // lowercase hex
};

// What the checksum files say about one file to check (a part or the output).
struct ChecksumExpectation {
    ListedChecksum crc;
    ListedChecksum md5;
};

// The files to check, by their names; each target is a slot in `targets`. Several targets may
// share a name (the same part added twice), and all of them get its values.
struct ChecksumTargets {
    std::vector<ChecksumExpectation> targets;
    std::unordered_map<std::wstring, std::vector<std::size_t>> byName;  // case key of the file name
    NameRules rules = platformNameRules();
};

// A new slot for the file at path (the file name is what counts). Returns its index.
std::size_t addChecksumTarget(ChecksumTargets& targets, const std::wstring& path);
// Gives the targets the values of one checksum file's lines; a target keeps a value it already
// has (the first listing wins). checksumFile is the name shown to the user.
void matchChecksumLines(ChecksumTargets& targets, ChecksumKind kind, const std::vector<ChecksumLine>& lines,
                        const std::wstring& checksumFile);

// Where the checksum files come from: the folder listing and the file reads. Tests hand their own.
struct ChecksumSource {
    std::function<std::vector<std::wstring>(const std::wstring& pattern)> list;
    const FileOps* files = nullptr;
};
ChecksumSource platformChecksumSource();

constexpr std::size_t MaxChecksumFiles = 16;
constexpr std::size_t MaxChecksumFileSize = 1048576;

// Reads the .sfv files (withSfv) and .md5 files (withMd5) of the folder that holds firstPart, at
// most MaxChecksumFiles of them in name order, each only when it is at most MaxChecksumFileSize
// bytes, and matches their lines to the targets. True when at least one target got a value.
bool readChecksumFiles(ChecksumTargets& targets, const std::wstring& firstPart, bool withSfv, bool withMd5,
                       const ChecksumSource& source);
