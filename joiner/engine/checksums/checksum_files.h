#pragma once
// The checksum files that come with split downloads: .sfv (CRC-32 of each file), .md5, .sha256 and
// SHA256SUMS, .sha1 and SHA1SUMS, read from outside input, and the names in them matched to the
// parts and the output.
#include "file_io.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class ChecksumKind : std::uint8_t { Crc32, Md5, Sha256, Sha1 };

// A set of kinds, one bit each.
using ChecksumKinds = std::uint8_t;
constexpr ChecksumKinds kindBit(ChecksumKind kind) { return static_cast<ChecksumKinds>(1u << static_cast<int>(kind)); }
constexpr ChecksumKinds AllChecksumKinds = 0x0F;

// Hex digits of a value of this kind: 8, 32, 64 or 40.
std::size_t checksumDigits(ChecksumKind kind);

// One usable line: the name as written (folders included, bytes as in the file) and the hex digits.
// Both point into the bytes that were read.
struct ChecksumLine {
    std::string_view name;
    std::string_view hex;
};

// Lines of an .sfv ("name CRC", the last field 8 hex digits, ';' starts a comment) or of a digest
// list ("hash  name" / "hash *name", or the tagged "MD5 (name) = hash", "SHA256 (name) = hash",
// "SHA1 (name) = hash"). Lines that do not fit, have hex of another length or hold a NUL byte are
// left out; a UTF-8 byte order mark at the start is skipped.
std::vector<ChecksumLine> readChecksumLines(ChecksumKind kind, const std::uint8_t* bytes, std::size_t size);

// Whether name ends in suffix (lowercase ASCII), or is it when whole, without regard to ASCII case.
bool endsWithIgnoringCase(const std::wstring& name, const wchar_t* suffix, bool whole);

// How names are compared: a listed name may be UTF-8 or in the ANSI code page, and names match
// without regard to case. The Windows build supplies the system's (platformNameRules).
struct NameRules {
    std::wstring (*fromAnsi)(std::string_view bytes);
    // The same key for two names exactly when they are equal without regard to case.
    std::wstring (*caseKey)(const std::wstring& name);
};
NameRules platformNameRules();
// The keys a listed name's bytes may stand for, read as UTF-8 and in the ANSI code page, of the
// file name only: one when both readings agree, none for a folder.
std::vector<std::wstring> listedNameKeys(const NameRules& rules, std::string_view name);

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
    ListedChecksum sha256;
    ListedChecksum sha1;
};

ListedChecksum& listedSlot(ChecksumExpectation& target, ChecksumKind kind);
const ListedChecksum& listedSlot(const ChecksumExpectation& target, ChecksumKind kind);
bool anyListed(const ChecksumExpectation& target);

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

// Reads the checksum files of the kinds asked for in the folder that holds firstPart, at most
// MaxChecksumFiles of them in name order, each only when it is at most MaxChecksumFileSize bytes,
// and matches their lines to the targets. True when at least one target got a value.
bool readChecksumFiles(ChecksumTargets& targets, const std::wstring& firstPart, ChecksumKinds kinds,
                       const ChecksumSource& source);
