#include "join_repair.h"

#include "hashes.h"
#include "part_names.h"
#include "path_name.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>

namespace {

constexpr std::uint32_t CopyBlock = 1 << 20;

// Handles of files opened for reading, closed together.
struct ReadHandles {
    const FileOps& files;
    std::map<std::wstring, FileHandle> open;

    explicit ReadHandles(const FileOps& ops) : files(ops) {}
    ReadHandles(const ReadHandles&) = delete;
    ReadHandles& operator=(const ReadHandles&) = delete;
    ~ReadHandles() {
        for (const auto& entry : open) files.close(entry.second);
    }
    FileHandle get(const std::wstring& path) {
        auto found = open.find(path);
        if (found != open.end()) return found->second;
        const FileHandle handle = files.openForReading(path);
        if (handle == InvalidFile) return InvalidFile;
        open[path] = handle;
        return handle;
    }
};

// length bytes at offset of the file; bytes past `available` (or the file's end) read as zeros.
bool readAt(const FileOps& files, FileHandle file, std::uint64_t offset, std::uint64_t available, std::uint8_t* bytes,
            std::uint32_t length) {
    std::memset(bytes, 0, length);
    const std::uint64_t wanted = std::min<std::uint64_t>(length, available);
    if (wanted == 0) return true;
    if (!files.seekTo(file, offset)) return false;
    std::uint64_t done = 0;
    while (done < wanted) {
        const std::int64_t got = files.read(file, bytes + done, static_cast<std::uint32_t>(wanted - done));
        if (got < 0) return false;
        if (got == 0) break;
        done += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool writeAt(const FileOps& files, FileHandle file, std::uint64_t offset, const std::uint8_t* bytes,
             std::uint32_t length) {
    return length == 0 ||
           (files.seekTo(file, offset) && files.write(file, bytes, length) == static_cast<std::int64_t>(length));
}

// The output written again from the regions' sources in the described layout, cut to its length.
RepairEnd writeDescribedLayout(const RepairJob& job) {
    const FileOps& files = *job.files;
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[CopyBlock]);
    if (!block) return RepairEnd::NoMemory;
    ReadHandles sources(files);
    std::uint64_t end = 0;
    for (const RepairRegion& region : job.regions) {
        const std::uint64_t length = job.set->files[region.file].length;
        end = std::max(end, region.outputStart + length);
        if (region.source.empty()) continue;
        // The output is a source only of a set that describes the joined file: one region, read
        // from and written to the same place.
        const bool fromOutput = region.source == job.outputPath;
        const FileHandle from = fromOutput ? job.output : sources.get(region.source);
        const std::uint64_t sourceStart = fromOutput ? region.copiedAt : 0;
        if (from == InvalidFile) return RepairEnd::ReadFailed;
        const std::uint64_t present = std::min(length, region.sourceLength);
        for (std::uint64_t done = 0; done < present; done += CopyBlock) {
            if (job.stopRequested && *job.stopRequested) return RepairEnd::Stopped;
            const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(CopyBlock, present - done));
            if (!readAt(files, from, sourceStart + done, piece, block.get(), piece)) return RepairEnd::ReadFailed;
            if (!writeAt(files, job.output, region.outputStart + done, block.get(), piece)) return RepairEnd::WriteFailed;
        }
    }
    if (!files.truncate(job.output, end)) return RepairEnd::WriteFailed;
    return RepairEnd::Repaired;
}

// Every region of the output against its file's MD5.
RepairEnd checkRegions(const RepairJob& job) {
    const FileOps& files = *job.files;
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[CopyBlock]);
    if (!block) return RepairEnd::NoMemory;
    static const char digits[] = "0123456789abcdef";
    for (const RepairRegion& region : job.regions) {
        const Par2File& file = job.set->files[region.file];
        Md5Context md5;
        md5Begin(md5);
        for (std::uint64_t done = 0; done < file.length; done += CopyBlock) {
            if (job.stopRequested && *job.stopRequested) return RepairEnd::Stopped;
            const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(CopyBlock, file.length - done));
            if (!readAt(files, job.output, region.outputStart + done, piece, block.get(), piece)) {
                return RepairEnd::ReadFailed;
            }
            md5Update(md5, block.get(), piece);
        }
        std::string expected;
        for (std::uint8_t b : file.md5) {
            expected += digits[b >> 4];
            expected += digits[b & 15];
        }
        if (md5FinalText(md5) != expected) return RepairEnd::StillDamaged;
    }
    return RepairEnd::Repaired;
}

RepairEnd endOfRebuild(RebuildEnd end) {
    switch (end) {
    case RebuildEnd::Done:
        return RepairEnd::Repaired;
    case RebuildEnd::TooFew:
        return RepairEnd::TooFew;
    case RebuildEnd::Stopped:
        return RepairEnd::Stopped;
    case RebuildEnd::ReadFailed:
        return RepairEnd::ReadFailed;
    case RebuildEnd::WriteFailed:
        return RepairEnd::WriteFailed;
    case RebuildEnd::NoMemory:
        return RepairEnd::NoMemory;
    }
    return RepairEnd::ReadFailed;
}

}  // namespace

bool outputInDescribedLayout(const RepairJob& job) {
    for (const RepairRegion& region : job.regions) {
        if (region.source.empty() || region.copiedAt != region.outputStart ||
            region.sourceLength != job.set->files[region.file].length) {
            return false;
        }
    }
    return true;
}

RepairOutcome repairOutput(const RepairJob& job) {
    RepairOutcome outcome;
    const Par2Set& set = *job.set;
    const FileOps& files = *job.files;
    if (!outputInDescribedLayout(job)) {
        outcome.end = writeDescribedLayout(job);
        if (outcome.end != RepairEnd::Repaired) return outcome;
    }

    // Input slice numbers to the file that holds them.
    std::vector<std::uint64_t> firstSlices{0};
    for (const Par2File& file : set.files) firstSlices.push_back(firstSlices.back() + par2SliceCount(set, file));
    // Each file's region, looked up for every slice read and written; none past the last file.
    std::vector<const RepairRegion*> regionOf(set.files.size() + 1, nullptr);
    for (const RepairRegion& region : job.regions) {
        if (region.file < regionOf.size() && !regionOf[region.file]) regionOf[region.file] = &region;
    }
    auto fileOfSlice = [&](std::uint32_t input) {
        return static_cast<std::size_t>(std::upper_bound(firstSlices.begin(), firstSlices.end(), input) -
                                        firstSlices.begin() - 1);
    };

    ReadHandles volumes(files);
    SliceRebuild rebuild;
    rebuild.sliceSize = set.sliceSize;
    rebuild.inputCount = static_cast<std::size_t>(firstSlices.back());
    rebuild.missing = job.damaged;
    for (const Par2RecoverySlice& slice : set.recovery) rebuild.exponents.push_back(static_cast<std::uint16_t>(slice.exponent));
    rebuild.threads = job.threads;
    rebuild.startThread = job.startThread;
    rebuild.stopRequested = job.stopRequested;
    rebuild.readInput = [&](std::uint32_t input, std::uint64_t offset, std::uint8_t* bytes, std::uint32_t length) {
        const std::size_t f = fileOfSlice(input);
        const RepairRegion* region = regionOf[f];
        // The copy pass counts every slice of a file the output does not hold as damaged.
        if (!region) return false;
        const std::uint64_t within = (input - firstSlices[f]) * set.sliceSize + offset;
        const std::uint64_t length_ = set.files[f].length;
        const std::uint64_t available = within < length_ ? length_ - within : 0;
        return readAt(files, job.output, region->outputStart + within, available, bytes, length);
    };
    rebuild.readRecovery = [&](std::size_t r, std::uint64_t offset, std::uint8_t* bytes, std::uint32_t length) {
        const Par2RecoverySlice& slice = set.recovery[r];
        if (slice.volume >= set.volumes.size()) return false;
        const FileHandle volume = volumes.get(set.volumes[slice.volume]);
        return volume != InvalidFile && readAt(files, volume, slice.offset + offset, length, bytes, length);
    };
    rebuild.writeRebuilt = [&](std::size_t j, std::uint64_t offset, const std::uint8_t* bytes, std::uint32_t length) {
        const std::uint32_t input = job.damaged[j];
        const std::size_t f = fileOfSlice(input);
        const RepairRegion* region = regionOf[f];
        if (!region) return true;  // a file of the set that this output does not hold
        const std::uint64_t within = (input - firstSlices[f]) * set.sliceSize + offset;
        const std::uint64_t fileLength = set.files[f].length;
        if (within >= fileLength) return true;  // the zeros that pad a file's last slice
        const auto kept = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, fileLength - within));
        return writeAt(files, job.output, region->outputStart + within, bytes, kept);
    };
    const RebuildResult rebuilt = rebuildSlices(rebuild);
    outcome.end = endOfRebuild(rebuilt.end);
    outcome.moreNeeded = rebuilt.moreNeeded;
    if (outcome.end != RepairEnd::Repaired) return outcome;
    outcome.rebuilt = job.damaged.size();
    outcome.end = checkRegions(job);
    return outcome;
}

std::wstring moreRecoveryNeededText(std::size_t moreNeeded) {
    return L"Cannot repair: " + std::to_wstring(moreNeeded) +
           (moreNeeded == 1 ? L" more recovery slice needed!" : L" more recovery slices needed!");
}

namespace {

bool setFileNamed(const NameRules& rules, const Par2File& file, const std::wstring& key) {
    for (const std::wstring& candidate : listedNameKeys(rules, file.name)) {
        if (candidate == key) return true;
    }
    return false;
}

// The number of a set file named like a part of the output ("name.007"), or none.
bool partNumberOf(const NameRules& rules, const Par2File& file, const std::wstring& outputKey, std::uint32_t& number) {
    for (const std::wstring& candidate : listedNameKeys(rules, file.name)) {
        if (candidate.size() <= outputKey.size() + 1 || candidate.compare(0, outputKey.size(), outputKey) != 0 ||
            candidate[outputKey.size()] != L'.') {
            continue;
        }
        const std::wstring digits = candidate.substr(outputKey.size() + 1);
        if (digits.find_first_not_of(L"0123456789") != std::wstring::npos || digits.size() > 9) continue;
        number = 0;
        for (wchar_t digit : digits) number = number * 10 + static_cast<std::uint32_t>(digit - L'0');
        return true;
    }
    return false;
}

}  // namespace

bool joinRepairRegions(const Par2Set& set, const PartList& parts, const std::wstring& outputPath,
                       const std::wstring& writtenPath, std::uint64_t outputSize, const std::vector<std::uint64_t>& copied, const NameRules& rules,
                       std::vector<RepairRegion>& regions) {
    regions.clear();
    const std::wstring outputKey = rules.caseKey(lastNameComponent(outputPath));
    for (std::size_t f = 0; f < set.files.size(); ++f) {
        if (!set.files[f].described || !setFileNamed(rules, set.files[f], outputKey)) continue;
        RepairRegion region;
        region.file = f;
        region.source = writtenPath;
        region.sourceLength = outputSize;
        regions.push_back(region);
        return true;
    }

    // The parts: each listed one must be a file of the set.
    struct Placed {
        std::uint32_t number;
        RepairRegion region;
    };
    std::vector<Placed> placed;
    std::vector<bool> listed(set.files.size(), false);
    std::uint64_t at = 0;
    std::size_t position = 0;
    for (const PartNode* node = parts.first; node; node = node->next, ++position) {
        const std::wstring key = rules.caseKey(lastNameComponent(node->entry.path));
        std::size_t f = 0;
        while (f < set.files.size() && !(set.files[f].described && setFileNamed(rules, set.files[f], key))) ++f;
        if (f == set.files.size() || listed[f] || position >= copied.size()) return false;
        listed[f] = true;
        RepairRegion region;
        region.file = f;
        region.source = node->entry.path;
        region.sourceLength = copied[position];
        region.copiedAt = at;
        at += copied[position];
        placed.push_back({ordinalFromPath(node->entry.path), region});
    }
    for (std::size_t f = 0; f < set.files.size(); ++f) {
        std::uint32_t number = 0;
        if (listed[f] || !set.files[f].described || !partNumberOf(rules, set.files[f], outputKey, number)) continue;
        RepairRegion region;
        region.file = f;
        placed.push_back({number, region});
    }
    if (placed.empty()) return false;
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.number < b.number; });
    std::uint64_t start = 0;
    for (Placed& p : placed) {
        p.region.outputStart = start;
        start += set.files[p.region.file].length;
        regions.push_back(p.region);
    }
    return true;
}

namespace {

// Bytes of each listed part as the copy pass read them: the parts' sizes now.
std::vector<std::uint64_t> copiedSizes(const FileOps& files, const PartList& parts) {
    std::vector<std::uint64_t> sizes;
    for (const PartNode* node = parts.first; node; node = node->next) {
        const FileHandle part = files.openForReading(node->entry.path);
        const std::int64_t size = part == InvalidFile ? 0 : files.size(part);
        if (part != InvalidFile) files.close(part);
        sizes.push_back(size > 0 ? static_cast<std::uint64_t>(size) : 0);
    }
    return sizes;
}

RepairOutcome failed(JoinState& state, RepairEnd end, const std::wstring& text) {
    state.window.showStatus(text, StatusRed, true);
    return {end, 0, 0};
}

}  // namespace

RepairOutcome repairDamagedSlices(JoinOutput& output, PartList& parts, const Par2Checks& checks) {
    JoinState& state = output.state;
    const FileOps& files = *state.files;
    if (output.append || !checks.set.found) return {RepairEnd::NotNeeded, 0, 0};
    const Par2Verdict verdict = par2Verdict(checks);
    if (verdict.badInputSlices.empty()) return {RepairEnd::NotNeeded, 0, 0};
    if (!par2SetComplete(checks.set)) return {RepairEnd::TooFew, 0, verdict.badInputSlices.size()};

    RepairJob job;
    job.set = &checks.set;
    job.damaged = verdict.badInputSlices;
    job.outputPath = output.partialPath;
    job.files = &files;
    job.threads = state.processorCount();
    job.startThread = state.startThread;
    job.stopRequested = &state.stopRequested;
    // The output was opened for writing only; the repair reads it too.
    const bool closed = files.close(output.handle);
    output.handle = files.openForReadWrite(output.partialPath);
    if (!closed || output.handle == InvalidFile) {
        return failed(state, RepairEnd::WriteFailed, L"File write failed! Disk space low?");
    }
    job.output = output.handle;
    const std::int64_t written = files.size(output.handle);
    if (!joinRepairRegions(checks.set, parts, output.path, output.partialPath,
                           written > 0 ? static_cast<std::uint64_t>(written) : 0, copiedSizes(files, parts),
                           platformNameRules(), job.regions)) {
        return {RepairEnd::TooFew, 0, verdict.badInputSlices.size()};
    }
    const RepairOutcome outcome = repairOutput(job);
    switch (outcome.end) {
    case RepairEnd::NotNeeded:
    case RepairEnd::Repaired:
    case RepairEnd::TooFew:
        return outcome;
    case RepairEnd::Stopped:
        state.window.resetStatus();
        return outcome;
    case RepairEnd::ReadFailed:
        return failed(state, outcome.end, L"File read failed!");
    case RepairEnd::WriteFailed:
        return failed(state, outcome.end, L"File write failed! Disk space low?");
    case RepairEnd::NoMemory:
        return failed(state, outcome.end, L"Not enough memory to join!");
    case RepairEnd::StillDamaged:
        return failed(state, outcome.end, L"Repaired output does not match its checksum!");
    }
    return outcome;
}

bool repairStopsJoin(RepairEnd end) {
    return end != RepairEnd::NotNeeded && end != RepairEnd::Repaired && end != RepairEnd::TooFew;
}

void markRepairedParts(PartList& parts, const Par2Checks& checks) {
    const Par2Verdict verdict = par2Verdict(checks);
    std::size_t position = 0;
    for (PartNode* node = parts.first; node; node = node->next, ++position) {
        const std::size_t file = position < checks.partFile.size() ? checks.partFile[position] : NoPar2File;
        if (file != NoPar2File && file < verdict.files.size() && !verdict.files[file].badSlices.empty()) {
            node->entry.status = PartStatus::Repaired;
        }
    }
}
