// libFuzzer target for the checksum file reader: any bytes as an .sfv, an .md5, a SHA-256 and a
// SHA-1 list. Every line it gives must lie inside the input, carry hex of the right length and a
// name without line breaks or NUL bytes, be written back (in both the plain and the tagged form
// where the kind has them) and read again alike, and match names without failing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checksum_files.h"
#include "fuzz_checks.h"
#include "path_name.h"

namespace {

bool inside(std::string_view part, const uint8_t* data, size_t size) {
    const auto* begin = reinterpret_cast<const uint8_t*>(part.data());
    return begin >= data && begin + part.size() <= data + size;
}

bool isLowerHex(const std::string& text, size_t digits) {
    if (text.size() != digits) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string_view trimmedName(std::string_view name) {
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    return name;
}

const char* tagOf(ChecksumKind kind) {
    switch (kind) {
    case ChecksumKind::Md5: return "MD5";
    case ChecksumKind::Sha256: return "SHA256";
    case ChecksumKind::Sha1: return "SHA1";
    case ChecksumKind::Crc32: break;
    }
    return "";
}

// A name's bytes as the native rules read the ANSI code page (Latin-1).
std::wstring latin1(std::string_view bytes) {
    std::wstring wide;
    for (char c : bytes) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wide;
}

void check(ChecksumKind kind, const uint8_t* data, size_t size) {
    const size_t digits = checksumDigits(kind);
    const std::vector<ChecksumLine> lines = readChecksumLines(kind, data, size);
    size_t breaks = 0;
    for (size_t i = 0; i < size; ++i) breaks += data[i] == '\n' || data[i] == '\r';
    require(lines.size() <= breaks + 1, "more lines than the input holds");

    std::string written = "\xEF\xBB\xBF";
    std::vector<std::string_view> names;
    for (const ChecksumLine& line : lines) {
        require(inside(line.name, data, size) && inside(line.hex, data, size), "a line outside the input");
        require(!line.name.empty() && line.hex.size() == digits, "an empty name or hex of the wrong length");
        require(line.name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos,
                "a line break or NUL in a name");
        // A name that ends in blanks (the BSD form allows it) is written back without them.
        const std::string_view name = trimmedName(line.name);
        if (name.empty()) continue;
        names.push_back(name);
        if (kind == ChecksumKind::Crc32) written += std::string(name) + " " + std::string(line.hex) + "\r\n";
        else if (names.size() % 2 == 0)
            written += std::string(tagOf(kind)) + " (" + std::string(name) + ") = " + std::string(line.hex) + "\n";
        else written += std::string(line.hex) + " *" + std::string(name) + "\n";
    }
    const std::vector<ChecksumLine> again =
        readChecksumLines(kind, reinterpret_cast<const uint8_t*>(written.data()), written.size());
    require(again.size() == names.size(), "lines lost or gained when written back");
    for (size_t i = 0; i < again.size(); ++i) require(again[i].name == names[i], "a name changed when written back");

    // Matching: a few fixed names and the first listed ones; every value given is lowercase hex.
    ChecksumTargets targets;
    for (const wchar_t* path : {L"/d/movie.avi.001", L"C:\\d\\MOVIE.AVI.002", L"/d/\u00e9t\u00e9.003"})
        addChecksumTarget(targets, path);
    for (size_t i = 0; i < lines.size() && i < 4; ++i) {
        addChecksumTarget(targets, lastNameComponent(latin1(lines[i].name)));
    }
    matchChecksumLines(targets, kind, lines, L"fuzz");
    for (ChecksumExpectation& target : targets.targets) {
        for (ChecksumKind each : {ChecksumKind::Crc32, ChecksumKind::Md5, ChecksumKind::Sha256, ChecksumKind::Sha1}) {
            const ListedChecksum& slot = listedSlot(target, each);
            if (each != kind) {
                require(!slot.listed, "a value of another kind");
            } else {
                require(!slot.listed || isLowerHex(slot.expected, digits), "a listed value that is not lowercase hex");
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check(ChecksumKind::Crc32, data, size);
    check(ChecksumKind::Md5, data, size);
    check(ChecksumKind::Sha256, data, size);
    check(ChecksumKind::Sha1, data, size);
    return 0;
}
