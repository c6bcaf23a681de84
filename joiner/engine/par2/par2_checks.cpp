#include "par2_checks.h"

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

Par2Checks findPar2Checks(const std::vector<std::wstring>& partPaths, const std::wstring& outputPath, bool append,
                          const ChecksumSource& source) {
    Par2Checks checks;
    checks.partFile.assign(partPaths.size(), NoPar2File);
    if (partPaths.empty()) return checks;
    std::vector<std::wstring> names = partPaths;
    if (!append) names.push_back(outputPath);
    checks.set = readPar2Set(partPaths.front(), names, source);
    if (!checks.set.found) return checks;
    const NameRules rules = platformNameRules();
    std::unordered_map<std::wstring, std::size_t> fileByKey;
    for (std::size_t index = 0; index < checks.set.files.size(); ++index) {
        const Par2File& file = checks.set.files[index];
        if (!file.described) continue;
        for (const std::wstring& key : listedNameKeys(rules, file.name)) fileByKey.emplace(key, index);
    }
    auto fileOf = [&](const std::wstring& path) {
        const auto found = fileByKey.find(rules.caseKey(lastNameComponent(path)));
        return found == fileByKey.end() ? NoPar2File : found->second;
    };
    for (std::size_t position = 0; position < partPaths.size(); ++position) {
        checks.partFile[position] = fileOf(partPaths[position]);
    }
    if (!append) checks.outputFile = fileOf(outputPath);
    checks.results.resize(checks.set.files.size());
    checks.checked.assign(checks.set.files.size(), false);
    if (!checks.set.volumes.empty()) checks.volumeName = lastNameComponent(checks.set.volumes.front());
    return checks;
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
    std::uint64_t usable = end <= file.length ? length : (end - length >= file.length ? 0 : file.length - (end - length));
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
