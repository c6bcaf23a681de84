#include "checksum_files.h"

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

// "MD5 (name) = hash", also written "MD5(name)= hash".
bool bsdMd5Line(std::string_view line, ChecksumLine& out) {
    if (line.substr(0, 3) != "MD5") return false;
    std::string_view rest = trimStart(line.substr(3));
    if (rest.empty() || rest.front() != '(' || rest.size() < 32) return false;
    out.hex = rest.substr(rest.size() - 32);
    std::string_view before = trimEnd(rest.substr(0, rest.size() - 32));
    if (before.empty() || before.back() != '=') return false;
    before = trimEnd(before.substr(0, before.size() - 1));
    if (before.size() < 2 || before.back() != ')') return false;
    out.name = before.substr(1, before.size() - 2);
    return isHex(out.hex, 32) && !out.name.empty();
}

// md5sum's "hash  name" (text) or "hash *name" (binary); a lone space before the name is taken too.
bool md5sumLine(std::string_view line, ChecksumLine& out) {
    // md5sum starts a line with '\' when it escaped the name; such names are no Windows file names.
    if (line.front() == '\\') line.remove_prefix(1);
    if (line.size() < 34 || line[32] != ' ') return false;
    out.hex = line.substr(0, 32);
    out.name = line.substr(33);
    if (!out.name.empty() && (out.name.front() == ' ' || out.name.front() == '*')) out.name.remove_prefix(1);
    return isHex(out.hex, 32) && !out.name.empty();
}

std::string lowercaseHex(std::string_view hex) {
    std::string out(hex);
    for (char& c : out) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::wstring wideLastComponent(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

bool endsWithIgnoringCase(const std::wstring& name, const wchar_t* suffix) {
    const std::wstring tail(suffix);
    if (name.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        wchar_t c = name[name.size() - tail.size() + i];
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != tail[i]) return false;
    }
    return true;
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

std::vector<ChecksumLine> readChecksumLines(ChecksumKind kind, const std::uint8_t* bytes, std::size_t size) {
    std::vector<ChecksumLine> lines;
    std::string_view text(reinterpret_cast<const char*>(bytes), size);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        std::string_view line = trimEnd(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty() || line.find('\0') != std::string_view::npos) continue;
        ChecksumLine parsed;
        const bool usable =
            kind == ChecksumKind::Crc32 ? sfvLine(line, parsed) : (bsdMd5Line(line, parsed) || md5sumLine(line, parsed));
        if (usable) lines.push_back(parsed);
    }
    return lines;
}

std::string_view lastNameComponent(std::string_view name) {
    const std::size_t separator = name.find_last_of("\\/");
    return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

std::size_t addChecksumTarget(ChecksumTargets& targets, const std::wstring& path) {
    targets.targets.emplace_back();
    const std::size_t index = targets.targets.size() - 1;
    targets.byName[targets.rules.caseKey(wideLastComponent(path))].push_back(index);
    return index;
}

void matchChecksumLines(ChecksumTargets& targets, ChecksumKind kind, const std::vector<ChecksumLine>& lines,
                        const std::wstring& checksumFile) {
    for (const ChecksumLine& line : lines) {
        const std::string_view name = lastNameComponent(line.name);
        if (name.empty()) continue;
        // The same bytes read as UTF-8 and in the ANSI code page; a plain ASCII name gives one key.
        const std::wstring utf8Key = targets.rules.caseKey(wideFromUtf8(std::string(name)));
        const std::wstring ansiKey = targets.rules.caseKey(targets.rules.fromAnsi(name));
        for (const std::wstring* key : {&utf8Key, &ansiKey}) {
            if (key == &ansiKey && ansiKey == utf8Key) break;
            const auto found = targets.byName.find(*key);
            if (found == targets.byName.end()) continue;
            for (std::size_t index : found->second) {
                ChecksumExpectation& target = targets.targets[index];
                ListedChecksum& slot = kind == ChecksumKind::Crc32 ? target.crc : target.md5;
                if (slot.listed) continue;
                slot.listed = true;
                slot.checksumFile = checksumFile;
                slot.expected = lowercaseHex(line.hex);
            }
        }
    }
}

bool readChecksumFiles(ChecksumTargets& targets, const std::wstring& firstPart, bool withSfv, bool withMd5,
                       const ChecksumSource& source) {
    if (targets.byName.empty() || (!withSfv && !withMd5)) return false;
    const std::size_t separator = firstPart.find_last_of(L"\\/");
    const std::wstring folder = separator == std::wstring::npos ? L"" : firstPart.substr(0, separator + 1);

    std::vector<FoundFile> found;
    const struct {
        bool wanted;
        const wchar_t* extension;
        ChecksumKind kind;
    } searches[] = {{withSfv, L".sfv", ChecksumKind::Crc32}, {withMd5, L".md5", ChecksumKind::Md5}};
    for (const auto& search : searches) {
        if (!search.wanted) continue;
        for (std::wstring& name : source.list(folder + L"*" + search.extension)) {
            // A Windows search also matches short names, so "x.sfvx" may come back for "*.sfv".
            if (endsWithIgnoringCase(name, search.extension)) found.push_back({std::move(name), search.kind});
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
        if (target.crc.listed || target.md5.listed) return true;
    }
    return false;
}
