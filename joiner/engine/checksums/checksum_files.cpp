#include "checksum_files.h"

#include "path_name.h"
#include "utf8_text.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isHex(std::string_view text, std::size_t digits) {
    if (text.size() != digits) return false;
    for (char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit && !letter) return false;
    }
    return true;
}

std::string_view trimEnd(std::string_view text) {
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view trimStart(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    return text;
}

bool sfvLine(std::string_view line, ChecksumLine& out) {
    if (line.front() == ';') return false;
    const std::size_t gap = line.find_last_of(" \t");
    if (gap == std::string_view::npos) return false;
    out.hex = line.substr(gap + 1);
    out.name = trimEnd(line.substr(0, gap));
    return isHex(out.hex, 8) && !out.name.empty();
}

// The tagged form "MD5 (name) = hash" (tag SHA256 or SHA1 for those), also written "MD5(name)= hash".
bool taggedLine(std::string_view line, std::string_view tag, std::size_t digits, ChecksumLine& out) {
    if (line.substr(0, tag.size()) != tag) return false;
    std::string_view rest = trimStart(line.substr(tag.size()));
    if (rest.empty() || rest.front() != '(' || rest.size() < digits) return false;
    out.hex = rest.substr(rest.size() - digits);
    std::string_view before = trimEnd(rest.substr(0, rest.size() - digits));
    if (before.empty() || before.back() != '=') return false;
    before = trimEnd(before.substr(0, before.size() - 1));
    if (before.size() < 2 || before.back() != ')') return false;
    out.name = before.substr(1, before.size() - 2);
    return isHex(out.hex, digits) && !out.name.empty();
}

// "hash  name" (text) or "hash *name" (binary); a lone space before the name is taken too.
bool digestListLine(std::string_view line, std::size_t digits, ChecksumLine& out) {
    // The listing tools start a line with '\' when they escaped the name; such names are no Windows file names.
    if (line.front() == '\\') line.remove_prefix(1);
    if (line.size() < digits + 2 || line[digits] != ' ') return false;
    out.hex = line.substr(0, digits);
    out.name = line.substr(digits + 1);
    if (!out.name.empty() && (out.name.front() == ' ' || out.name.front() == '*')) out.name.remove_prefix(1);
    return isHex(out.hex, digits) && !out.name.empty();
}

std::string_view tagOf(ChecksumKind kind) {
    switch (kind) {
    case ChecksumKind::Md5: return "MD5";
    case ChecksumKind::Sha256: return "SHA256";
    case ChecksumKind::Sha1: return "SHA1";
    case ChecksumKind::Crc32: break;
    }
    return {};
}

std::string lowercaseHex(std::string_view hex) {
    std::string out(hex);
    for (char& c : out) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

struct FoundFile {
    std::wstring name;
    ChecksumKind kind;
};

// The whole file into buffer (capacity MaxChecksumFileSize + 1); false when it cannot be read or is larger.
bool readBounded(const FileOps& files, const std::wstring& path, std::uint8_t* buffer, std::size_t& size) {
    const FileHandle file = files.openForReading(path);
    if (file == InvalidFile) return false;
    size = 0;
    bool ok = true;
    while (size <= MaxChecksumFileSize) {
        const std::size_t room = std::min<std::size_t>(MaxChecksumFileSize + 1 - size, 65536);
        const std::int64_t got = files.read(file, buffer + size, static_cast<std::uint32_t>(room));
        if (got < 0) ok = false;
        if (got <= 0) break;
        size += static_cast<std::size_t>(got);
    }
    files.close(file);
    return ok && size <= MaxChecksumFileSize;
}

}  // namespace

std::size_t checksumDigits(ChecksumKind kind) {
    switch (kind) {
    case ChecksumKind::Crc32: return 8;
    case ChecksumKind::Md5: return 32;
    case ChecksumKind::Sha256: return 64;
    case ChecksumKind::Sha1: return 40;
    }
    return 0;
}

ListedChecksum& listedSlot(ChecksumExpectation& target, ChecksumKind kind) {
    switch (kind) {
    case ChecksumKind::Md5: return target.md5;
    case ChecksumKind::Sha256: return target.sha256;
    case ChecksumKind::Sha1: return target.sha1;
    case ChecksumKind::Crc32: break;
    }
    return target.crc;
}

const ListedChecksum& listedSlot(const ChecksumExpectation& target, ChecksumKind kind) {
    return listedSlot(const_cast<ChecksumExpectation&>(target), kind);
}

bool anyListed(const ChecksumExpectation& target) {
    return target.crc.listed || target.md5.listed || target.sha256.listed || target.sha1.listed;
}

std::vector<ChecksumLine> readChecksumLines(ChecksumKind kind, const std::uint8_t* bytes, std::size_t size) {
    const std::size_t digits = checksumDigits(kind);
    std::vector<ChecksumLine> lines;
    std::string_view text(reinterpret_cast<const char*>(bytes), size);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        std::string_view line = trimEnd(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty() || line.find('\0') != std::string_view::npos) continue;
        ChecksumLine parsed;
        const bool usable = kind == ChecksumKind::Crc32 ? sfvLine(line, parsed)
                                                        : (taggedLine(line, tagOf(kind), digits, parsed) ||
                                                           digestListLine(line, digits, parsed));
        if (usable) lines.push_back(parsed);
    }
    return lines;
}

bool endsWithIgnoringCase(const std::wstring& name, const wchar_t* suffix, bool whole) {
    const std::wstring tail(suffix);
    if (name.size() < tail.size() || (whole && name.size() != tail.size())) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        wchar_t c = name[name.size() - tail.size() + i];
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != tail[i]) return false;
    }
    return true;
}

std::vector<std::wstring> listedNameKeys(const NameRules& rules, std::string_view name) {
    // The same bytes read as UTF-8 and in the ANSI code page, each split after decoding; a plain
    // ASCII name gives one key. Only well-formed UTF-8 is read so: a malformed byte decoded alone
    // would let the 0x5C trail byte of an ANSI character split the name.
    const std::string bytes(name);
    const std::wstring utf8Name = isUtf8(bytes) ? lastNameComponent(wideFromUtf8(bytes)) : std::wstring();
    const std::wstring ansiName = lastNameComponent(rules.fromAnsi(name));
    std::vector<std::wstring> keys;
    if (!utf8Name.empty()) keys.push_back(rules.caseKey(utf8Name));
    if (!ansiName.empty()) {
        std::wstring ansiKey = rules.caseKey(ansiName);
        if (keys.empty() || keys.front() != ansiKey) keys.push_back(std::move(ansiKey));
    }
    return keys;
}

std::size_t addChecksumTarget(ChecksumTargets& targets, const std::wstring& path) {
    targets.targets.emplace_back();
    const std::size_t index = targets.targets.size() - 1;
    targets.byName[targets.rules.caseKey(lastNameComponent(path))].push_back(index);
    return index;
}

void matchChecksumLines(ChecksumTargets& targets, ChecksumKind kind, const std::vector<ChecksumLine>& lines,
                        const std::wstring& checksumFile) {
    for (const ChecksumLine& line : lines) {
        for (const std::wstring& key : listedNameKeys(targets.rules, line.name)) {
            const auto found = targets.byName.find(key);
            if (found == targets.byName.end()) continue;
            for (std::size_t index : found->second) {
                ListedChecksum& slot = listedSlot(targets.targets[index], kind);
                if (slot.listed) continue;
                slot.listed = true;
                slot.checksumFile = checksumFile;
                slot.expected = lowercaseHex(line.hex);
            }
        }
    }
}

bool readChecksumFiles(ChecksumTargets& targets, const std::wstring& firstPart, ChecksumKinds kinds,
                       const ChecksumSource& source) {
    if (targets.byName.empty() || (kinds & AllChecksumKinds) == 0) return false;
    const std::size_t separator = firstPart.find_last_of(L"\\/");
    const std::wstring folder = separator == std::wstring::npos ? L"" : firstPart.substr(0, separator + 1);

    std::vector<FoundFile> found;
    const struct {
        const wchar_t* pattern;
        const wchar_t* name;  // what a found name must end in, or be when whole, in lowercase
        bool whole;
        ChecksumKind kind;
    } searches[] = {
        {L"*.sfv", L".sfv", false, ChecksumKind::Crc32},
        {L"*.md5", L".md5", false, ChecksumKind::Md5},
        {L"*.sha256", L".sha256", false, ChecksumKind::Sha256},
        {L"SHA256SUMS", L"sha256sums", true, ChecksumKind::Sha256},
        {L"*.sha1", L".sha1", false, ChecksumKind::Sha1},
        {L"SHA1SUMS", L"sha1sums", true, ChecksumKind::Sha1},
    };
    for (const auto& search : searches) {
        if ((kinds & kindBit(search.kind)) == 0) continue;
        for (std::wstring& name : source.list(folder + search.pattern)) {
            // A Windows search also matches short names, so "x.sfvx" may come back for "*.sfv".
            if (endsWithIgnoringCase(name, search.name, search.whole)) found.push_back({std::move(name), search.kind});
        }
    }
    if (found.empty()) return false;
    std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
    if (found.size() > MaxChecksumFiles) found.resize(MaxChecksumFiles);

    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[MaxChecksumFileSize + 1]);
    if (!buffer) return false;
    for (const FoundFile& file : found) {
        std::size_t size = 0;
        if (!readBounded(*source.files, folder + file.name, buffer.get(), size)) continue;
        matchChecksumLines(targets, file.kind, readChecksumLines(file.kind, buffer.get(), size), file.name);
    }
    for (const ChecksumExpectation& target : targets.targets) {
        if (anyListed(target)) return true;
    }
    return false;
}
