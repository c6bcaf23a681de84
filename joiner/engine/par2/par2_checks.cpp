#include "par2_checks.h"

#include "part_names.h"
#include "path_name.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// Zeros for the padding of a file's last slice.
const std::uint8_t zeros[4096] = {};

void finishSlice(Par2Checks& checks, Par2FileWatch& watch) {
    const Par2File& file = checks.set.files[watch.file];
    Par2FileResult& result = checks.results[watch.file];
    for (std::uint64_t left = checks.set.sliceSize - watch.inSlice; left > 0;) {
        const std::uint32_t step = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, sizeof zeros));
        md5Update(watch.sliceMd5, zeros, step);
        crc32Update(watch.sliceCrc, zeros, step);
        left -= step;
    }
    Par2Hash md5;
    md5Final(watch.sliceMd5, md5.data());
    const Par2SliceCheck& expected = file.slices[watch.slice];
    if (md5 != expected.md5 || ~watch.sliceCrc != expected.crc32) {
        result.badSlices.push_back(static_cast<std::uint32_t>(watch.slice));
    }
    ++watch.slice;
    watch.inSlice = 0;
    md5Begin(watch.sliceMd5);
    watch.sliceCrc = crc32Begin();
}

}  // namespace

namespace {

// Length and first 16 KiB of the files one after another, as a described file they make up.
bool contentOf(const FileOps& files, const std::vector<std::wstring>& paths, Par2Content& content) {
    constexpr std::uint32_t First = 16384;
    std::uint8_t bytes[First];
    std::uint32_t held = 0;
    content.length = 0;
    for (const std::wstring& path : paths) {
        const FileHandle file = files.openForReading(path);
        if (file == InvalidFile) return false;
        const std::int64_t size = files.size(file);
        while (held < First && size > 0) {
            const std::int64_t got = files.read(file, bytes + held, First - held);
            if (got <= 0) break;
            held += static_cast<std::uint32_t>(got);
        }
        files.close(file);
        if (size < 0) return false;
        content.length += static_cast<std::uint64_t>(size);
    }
    Md5Context md5;
    md5Begin(md5);
    md5Update(md5, bytes, held);
    md5Final(md5, content.md5First16k.data());
    return true;
}

// The number a set file is named with after base and a dot ("movie.mkv.007"), or false.
bool numberAfter(const std::wstring& key, const std::wstring& base, std::uint32_t& number) {
    if (base.empty() || key.size() <= base.size() + 1 || key.compare(0, base.size(), base) != 0 ||
        key[base.size()] != L'.') {
        return false;
    }
    const std::wstring digits = key.substr(base.size() + 1);
    if (digits.size() > 9 || digits.find_first_not_of(L"0123456789") != std::wstring::npos) return false;
    number = 0;
    for (wchar_t digit : digits) number = number * 10 + static_cast<std::uint32_t>(digit - L'0');
    return true;
}

// The base a numbered name has ("movie.mkv" of "movie.mkv.007"); empty for another name.
std::wstring numberedBase(const std::wstring& key) {
    const std::size_t dot = key.find_last_of(L'.');
    std::uint32_t number = 0;
    if (dot == std::wstring::npos || dot == 0 || !numberAfter(key, key.substr(0, dot), number)) return {};
    return key.substr(0, dot);
}

std::wstring fileKey(const NameRules& rules, const Par2File& file) {
    const std::vector<std::wstring> keys = listedNameKeys(rules, file.name);
    return keys.empty() ? std::wstring() : keys.front();
}

bool namedAs(const NameRules& rules, const Par2File& file, const std::wstring& key) {
    for (const std::wstring& candidate : listedNameKeys(rules, file.name)) {
        if (candidate == key) return true;
    }
    return false;
}

// Each list position's set file: the one of its content, the one of its name among those, else the
// one of its name; each set file taken once.
void matchParts(Par2Checks& checks, const std::vector<std::wstring>& partPaths,
                const std::vector<Par2Content>& contents, const NameRules& rules) {
    const std::vector<Par2File>& files = checks.set.files;
    std::vector<bool> taken(files.size(), false);
    for (std::size_t position = 0; position < partPaths.size(); ++position) {
        const std::wstring key = rules.caseKey(lastNameComponent(partPaths[position]));
        std::size_t byContent = NoPar2File, byName = NoPar2File;
        for (std::size_t f = 0; f < files.size(); ++f) {
            if (taken[f] || !files[f].described) continue;
            const bool sameName = namedAs(rules, files[f], key);
            const bool sameContent = position < contents.size() && par2SameContent(files[f], contents[position]);
            if (sameContent && (byContent == NoPar2File || sameName)) byContent = f;
            if (sameName && byName == NoPar2File) byName = f;
        }
        const std::size_t f = byContent != NoPar2File ? byContent : byName;
        checks.partFile[position] = f;
        if (f != NoPar2File) taken[f] = true;
    }
}

// For a set of the parts: where each part goes, the parts the list lacks, and the files that are not
// the output's. Part numbers come from the set's names, never from the output's.
void placeParts(Par2Checks& checks, const std::vector<std::wstring>& partPaths, const NameRules& rules) {
    const std::vector<Par2File>& files = checks.set.files;
    std::wstring base;
    for (std::size_t position = 0; position < partPaths.size() && base.empty(); ++position) {
        if (checks.partFile[position] != NoPar2File)
            base = numberedBase(fileKey(rules, files[checks.partFile[position]]));
    }
    std::vector<bool> held(files.size(), false);
    for (std::size_t position = 0; position < partPaths.size(); ++position) {
        const std::size_t f = checks.partFile[position];
        std::uint32_t number = ordinalFromPath(partPaths[position]);
        if (f != NoPar2File) {
            held[f] = true;
            numberAfter(fileKey(rules, files[f]), base, number);
        }
        checks.partNumber[position] = number;
    }
    for (std::size_t f = 0; f < files.size(); ++f) {
        if (held[f] || !files[f].described || f == checks.outputFile) continue;
        std::uint32_t number = 0;
        if (checks.outputFile == NoPar2File && numberAfter(fileKey(rules, files[f]), base, number)) {
            checks.missingParts.push_back({number, f});
        } else {
            checks.sideFiles.push_back(f);
        }
    }
}

// The bytes the set says the output holds, and whether the listed parts and the missing ones could
// hold that many: each at most as long as the longest listed part, and, for a set of the joined file,
// the parts between listed numbers and one past the last counted as missing.
bool describedLengthFits(const Par2Checks& checks, const std::vector<std::wstring>& partPaths,
                         const std::vector<Par2Content>& contents, std::uint64_t& described) {
    std::uint64_t longest = 0;
    for (std::size_t position = 0; position < partPaths.size() && position < contents.size(); ++position) {
        if (contents[position].length != UINT64_MAX) longest = std::max(longest, contents[position].length);
    }
    std::uint64_t slots = 0;
    described = 0;
    if (checks.outputFile != NoPar2File) {
        described = checks.set.files[checks.outputFile].length;
        std::uint32_t low = UINT32_MAX, high = 0;
        for (const std::wstring& path : partPaths) {
            low = std::min(low, ordinalFromPath(path));
            high = std::max(high, ordinalFromPath(path));
        }
        slots = std::max<std::uint64_t>(partPaths.size(), std::uint64_t{high} - std::min(low, high) + 1) + 1;
    } else {
        for (std::size_t f : checks.partFile) {
            if (f == NoPar2File) continue;
            described += checks.set.files[f].length;
            ++slots;
        }
        for (const auto& [number, f] : checks.missingParts) {
            const std::uint64_t length = checks.set.files[f].length;
            described = length > UINT64_MAX - described ? UINT64_MAX : described + length;
            ++slots;
        }
    }
    return longest == 0 || described / longest < slots || (described / longest == slots && described % longest == 0);
}

}  // namespace

void matchPar2Files(Par2Checks& checks, const std::vector<std::wstring>& partPaths, const std::wstring& outputPath,
                    bool append, const std::vector<Par2Content>& contents) {
    checks.partFile.assign(partPaths.size(), NoPar2File);
    checks.partNumber.assign(partPaths.size(), 0);
    checks.outputFile = NoPar2File;
    checks.missingParts.clear();
    checks.sideFiles.clear();
    const NameRules rules = platformNameRules();
    matchParts(checks, partPaths, contents, rules);
    if (!append) {
        const std::wstring outputKey = rules.caseKey(lastNameComponent(outputPath));
        const Par2Content* joined = contents.size() > partPaths.size() ? &contents[partPaths.size()] : nullptr;
        for (std::size_t f = 0; f < checks.set.files.size() && checks.outputFile == NoPar2File; ++f) {
            const Par2File& file = checks.set.files[f];
            if (std::find(checks.partFile.begin(), checks.partFile.end(), f) != checks.partFile.end()) continue;
            if (namedAs(rules, file, outputKey) || (joined && par2SameContent(file, *joined))) checks.outputFile = f;
        }
        // A set of the joined file: its parts are not its files.
        if (checks.outputFile != NoPar2File) checks.partFile.assign(partPaths.size(), NoPar2File);
    }
    placeParts(checks, partPaths, rules);
}

Par2Checks findPar2Checks(const std::vector<std::wstring>& partPaths, const std::wstring& outputPath, bool append,
                          const ChecksumSource& source) {
    Par2Checks checks;
    checks.partFile.assign(partPaths.size(), NoPar2File);
    checks.partNumber.assign(partPaths.size(), 0);
    if (partPaths.empty()) return checks;
    Par2Wanted wanted;
    wanted.names = partPaths;
    if (!append) wanted.names.push_back(outputPath);
    // Read once, when a set is first weighed: each part's length and first 16 KiB, then the output's.
    std::vector<Par2Content> contents;
    bool contentsRead = false;
    const FileOps& files = *source.files;
    auto readContents = [&]() {
        if (!contentsRead) {
            contentsRead = true;
            for (const std::wstring& path : partPaths) {
                Par2Content content;
                // A part that cannot be read is no file's content.
                if (!contentOf(files, {path}, content)) content.length = UINT64_MAX;
                contents.push_back(content);
            }
            Par2Content joined;
            if (!append && contentOf(files, partPaths, joined)) contents.push_back(joined);
        }
        return contents;
    };
    wanted.contents = readContents;
    checks.set = readPar2Set(partPaths.front(), wanted, source);
    if (!checks.set.volumes.empty()) checks.volumeName = lastNameComponent(checks.set.volumes.front());
    const std::wstring noteStart =
        L"\r\n" + (checks.volumeName.empty() ? std::wstring(L"Recovery set") : checks.volumeName) + L":\t ";
    if (checks.set.partlyRead) {
        checks.setNote = noteStart + L"not every .par2 volume of the folder was read (too many, or too large)";
    }
    if (!checks.set.found) return checks;
    matchPar2Files(checks, partPaths, outputPath, append, readContents());
    std::uint64_t described = 0;
    if (!describedLengthFits(checks, partPaths, contents, described)) {
        checks.setNote += noteStart + L"describes " + std::to_wstring(described) +
                          L" bytes, more than these parts can hold; not used";
        Par2Checks unused;
        unused.partFile.assign(partPaths.size(), NoPar2File);
        unused.partNumber = checks.partNumber;
        unused.volumeName = checks.volumeName;
        unused.setNote = checks.setNote;
        return unused;
    }
    checks.results.resize(checks.set.files.size());
    checks.checked.assign(checks.set.files.size(), false);
    return checks;
}

bool par2InOutput(const Par2Checks& checks, std::size_t file) {
    return file < checks.set.files.size() &&
           std::find(checks.sideFiles.begin(), checks.sideFiles.end(), file) == checks.sideFiles.end();
}

std::size_t par2OutputSlicesDamaged(const Par2Checks& checks, const Par2Verdict& verdict) {
    std::size_t damaged = 0;
    std::uint64_t first = 0;
    std::size_t at = 0;
    for (std::size_t file = 0; file < checks.set.files.size(); ++file) {
        const std::uint64_t end = first + par2SliceCount(checks.set, checks.set.files[file]);
        for (; at < verdict.badInputSlices.size() && verdict.badInputSlices[at] < end; ++at) {
            if (par2InOutput(checks, file)) ++damaged;
        }
        first = end;
    }
    return damaged;
}

bool par2Describes(const Par2Checks& checks, std::size_t position) {
    return position < checks.partFile.size() && checks.partFile[position] != NoPar2File;
}

bool par2DescribesOutput(const Par2Checks& checks) { return checks.outputFile != NoPar2File; }

void beginPar2File(Par2Checks& checks, Par2FileWatch& watch, std::size_t file) {
    watch = Par2FileWatch();
    watch.file = file;
    if (file == NoPar2File) return;
    checks.results[file] = Par2FileResult();
    md5Begin(watch.sliceMd5);
    watch.sliceCrc = crc32Begin();
    md5Begin(watch.fileMd5);
}

void feedPar2File(Par2Checks& checks, Par2FileWatch& watch, const std::uint8_t* bytes, std::uint32_t length) {
    if (watch.file == NoPar2File) return;
    const Par2File& file = checks.set.files[watch.file];
    // The slices' MD5s cover every byte of the file: its own MD5 is needed only where there are none.
    if (file.slices.empty()) md5Update(watch.fileMd5, bytes, length);
    std::uint64_t end = watch.seen + length;
    watch.seen = end;
    if (file.slices.empty()) return;
    // Bytes past the described length belong to no slice; they make the whole MD5 differ.
    std::uint64_t usable =
        end <= file.length ? length : (end - length >= file.length ? 0 : file.length - (end - length));
    while (usable > 0) {
        const std::uint32_t step =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(usable, checks.set.sliceSize - watch.inSlice));
        md5Update(watch.sliceMd5, bytes, step);
        crc32Update(watch.sliceCrc, bytes, step);
        bytes += step;
        usable -= step;
        watch.inSlice += step;
        if (watch.inSlice == checks.set.sliceSize) finishSlice(checks, watch);
    }
}

void endPar2File(Par2Checks& checks, Par2FileWatch& watch) {
    if (watch.file == NoPar2File) return;
    const Par2File& file = checks.set.files[watch.file];
    Par2FileResult& result = checks.results[watch.file];
    result.present = true;
    if (!file.slices.empty()) {
        if (watch.inSlice > 0) finishSlice(checks, watch);
        for (; watch.slice < file.slices.size(); ++watch.slice) {
            result.badSlices.push_back(static_cast<std::uint32_t>(watch.slice));
        }
        // Bytes past the described end: the last slice must be rebuilt at its true length.
        const std::uint32_t last = static_cast<std::uint32_t>(file.slices.size() - 1);
        if (watch.seen > file.length && (result.badSlices.empty() || result.badSlices.back() != last)) {
            result.badSlices.push_back(last);
        }
    }
    if (file.slices.empty()) {
        Par2Hash md5;
        md5Final(watch.fileMd5, md5.data());
        result.md5Match = watch.seen == file.length && md5 == file.md5;
    } else {
        result.md5Match = watch.seen == file.length && result.badSlices.empty();
    }
    checks.checked[watch.file] = true;
    watch.file = NoPar2File;
}

bool par2FileMatches(const Par2Checks& checks, std::size_t file) {
    return file < checks.results.size() && checks.checked[file] && checks.results[file].md5Match &&
           checks.results[file].badSlices.empty();
}

std::wstring par2NoteLine(const Par2Checks& checks, std::size_t file) {
    const Par2File& described = checks.set.files[file];
    const Par2FileResult& result = checks.results[file];
    const std::wstring prefix = L"\r\n" + checks.volumeName + L":\t ";
    if (!checks.checked[file]) return prefix + L"not checked";
    if (described.slices.empty()) return prefix + (result.md5Match ? L"MD5 matches" : L"MD5 does not match");
    return prefix + std::to_wstring(result.badSlices.size()) + L" of " + std::to_wstring(described.slices.size()) +
           L" slices damaged";
}

Par2Verdict par2Verdict(const Par2Checks& checks) {
    Par2Verdict verdict;
    verdict.files = checks.results;
    std::uint64_t first = 0;  // the file's first slice, counted on here: a set may list many files
    for (std::size_t index = 0; index < checks.set.files.size(); ++index) {
        const std::uint64_t count = par2SliceCount(checks.set, checks.set.files[index]);
        if (first + count > MaxPar2InputSlices) break;
        if (!checks.checked[index]) {
            verdict.files[index].present = false;
            for (std::uint64_t slice = 0; slice < count; ++slice) {
                verdict.badInputSlices.push_back(static_cast<std::uint32_t>(first + slice));
            }
        } else {
            for (std::uint32_t slice : checks.results[index].badSlices) {
                verdict.badInputSlices.push_back(static_cast<std::uint32_t>(first + slice));
            }
        }
        first += count;
    }
    return verdict;
}
