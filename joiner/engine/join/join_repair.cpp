#include "join_repair.h"

#include "hashes.h"
#include "part_names.h"
#include "repair_files.h"
#include "slice_placement.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>

namespace {

// The output written again from the regions' sources in the described layout, cut to its length.
RepairEnd writeDescribedLayout(const RepairJob& job) {
    const FileOps& files = *job.files;
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[CopyBlock]);
    if (!block) return RepairEnd::NoMemory;
    ReadHandles sources(files);
    std::uint64_t end = 0;
    for (const RepairRegion& region : job.regions) {
        if (!region.inOutput) continue;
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
            if (!writeAt(files, job.output, region.outputStart + done, block.get(), piece))
                return RepairEnd::WriteFailed;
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
        if (!region.inOutput) continue;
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
    case RebuildEnd::Done: return RepairEnd::Repaired;
    case RebuildEnd::TooFew: return RepairEnd::TooFew;
    case RebuildEnd::Stopped: return RepairEnd::Stopped;
    case RebuildEnd::ReadFailed: return RepairEnd::ReadFailed;
    case RebuildEnd::WriteFailed: return RepairEnd::WriteFailed;
    case RebuildEnd::NoMemory: return RepairEnd::NoMemory;
    }
    return RepairEnd::ReadFailed;
}

}  // namespace

bool outputInDescribedLayout(const RepairJob& job) {
    for (const RepairRegion& region : job.regions) {
        if (!region.inOutput) continue;
        if (region.source.empty() || region.copiedAt != region.outputStart ||
            region.sourceLength != job.set->files[region.file].length) {
            return false;
        }
    }
    return true;
}

OutputAccount accountOutput(const RepairJob& job) {
    OutputAccount account;
    const Par2Set& set = *job.set;
    std::vector<const RepairRegion*> placed;
    for (const RepairRegion& region : job.regions) {
        if (region.inOutput && region.file < set.files.size()) placed.push_back(&region);
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const RepairRegion* a, const RepairRegion* b) { return a->outputStart < b->outputStart; });
    std::vector<std::uint64_t> firstSlices{0};
    for (const Par2File& file : set.files) firstSlices.push_back(firstSlices.back() + par2SliceCount(set, file));
    for (const RepairRegion* region : placed) {
        const Par2File& file = set.files[region->file];
        // A gap before the region, or bytes two regions claim.
        if (region->outputStart != account.length) {
            account.refused += region->outputStart > account.length ? region->outputStart - account.length
                                                                    : account.length - region->outputStart;
        }
        const std::uint64_t count = par2SliceCount(set, file);
        for (std::uint64_t slice = 0; slice < count; ++slice) {
            const std::uint64_t from = slice * set.sliceSize;
            const std::uint64_t bytes = std::min(set.sliceSize, file.length - from);
            const auto input = static_cast<std::uint32_t>(firstSlices[region->file] + slice);
            if (std::binary_search(job.damaged.begin(), job.damaged.end(), input)) {
                account.rebuilt += bytes;
            } else if (!region->source.empty() && region->sourceLength >= from + bytes) {
                account.copied += bytes;
            } else {
                account.refused += bytes;
            }
        }
        account.length = std::max(account.length, region->outputStart + file.length);
    }
    return account;
}

bool outputWhole(const OutputAccount& account) {
    return account.refused == 0 && account.copied + account.rebuilt == account.length;
}

RepairOutcome repairOutput(const RepairJob& job) {
    RepairOutcome outcome;
    const Par2Set& set = *job.set;
    const FileOps& files = *job.files;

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

    std::vector<std::uint32_t> placed;
    placeFoundSlices(job, false, placed);
    const std::vector<std::uint32_t> missing = slicesStillMissing(job.damaged, placed);

    ReadHandles volumes(files);
    ReadHandles sideFiles(files);
    SliceRebuild rebuild;
    rebuild.sliceSize = set.sliceSize;
    rebuild.inputCount = static_cast<std::size_t>(firstSlices.back());
    rebuild.missing = missing;
    for (const Par2RecoverySlice& slice : set.recovery)
        rebuild.exponents.push_back(static_cast<std::uint16_t>(slice.exponent));
    rebuild.threads = job.threads;
    rebuild.startThread = job.startThread;
    rebuild.stopRequested = job.stopRequested;
    rebuild.solveProgress = job.solveProgress;
    rebuild.readInput = [&](std::uint32_t input, std::uint64_t offset, std::uint8_t* bytes, std::uint32_t length) {
        const std::size_t f = fileOfSlice(input);
        const RepairRegion* region = regionOf[f];
        // The copy pass counts every slice of a file the output does not hold as damaged.
        if (!region) return false;
        const std::uint64_t within = (input - firstSlices[f]) * set.sliceSize + offset;
        const std::uint64_t length_ = set.files[f].length;
        const std::uint64_t available = within < length_ ? length_ - within : 0;
        if (!region->inOutput) {
            const FileHandle side = region->source.empty() ? InvalidFile : sideFiles.get(region->source);
            const std::uint64_t there = within < region->sourceLength ? region->sourceLength - within : 0;
            return side != InvalidFile && readAt(files, side, within, std::min(available, there), bytes, length);
        }
        return readAt(files, job.output, region->outputStart + within, available, bytes, length);
    };
    rebuild.readRecovery = [&](std::size_t r, std::uint64_t offset, std::uint8_t* bytes, std::uint32_t length) {
        const Par2RecoverySlice& slice = set.recovery[r];
        if (slice.volume >= set.volumes.size()) return false;
        const FileHandle volume = volumes.get(set.volumes[slice.volume]);
        return volume != InvalidFile && readAt(files, volume, slice.offset + offset, length, bytes, length);
    };
    rebuild.writeRebuilt = [&](std::size_t j, std::uint64_t offset, const std::uint8_t* bytes, std::uint32_t length) {
        const std::uint32_t input = missing[j];
        const std::size_t f = fileOfSlice(input);
        const RepairRegion* region = regionOf[f];
        if (!region || !region->inOutput) return true;  // a file of the set that this output does not hold
        const std::uint64_t within = (input - firstSlices[f]) * set.sliceSize + offset;
        const std::uint64_t fileLength = set.files[f].length;
        if (within >= fileLength) return true;  // the zeros that pad a file's last slice
        const auto kept = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, fileLength - within));
        return writeAt(files, job.output, region->outputStart + within, bytes, kept);
    };
    // The output takes the described layout, and the slices found elsewhere their places, only once
    // the solve has shown the repair can be done: a repair that cannot leaves the output as the copy
    // pass wrote it. The found slices are read from the parts, so the layout may come first.
    RepairEnd layout = RepairEnd::Repaired;
    bool laidOut = false;
    const auto takeLayout = [&] {
        laidOut = true;
        if (!outputInDescribedLayout(job)) layout = writeDescribedLayout(job);
        std::vector<std::uint32_t> written;
        if (layout == RepairEnd::Repaired) layout = placeFoundSlices(job, true, written);
    };
    rebuild.solved = [&]() {
        takeLayout();
        return layout == RepairEnd::Repaired ? RebuildEnd::Done : RebuildEnd::WriteFailed;
    };
    const RebuildResult rebuilt = rebuildSlices(rebuild);
    // Every damaged slice found elsewhere: nothing to solve, the found ones are placed all the same.
    if (!laidOut && rebuilt.end == RebuildEnd::Done) takeLayout();
    outcome.end = layout != RepairEnd::Repaired ? layout : endOfRebuild(rebuilt.end);
    outcome.moreNeeded = rebuilt.moreNeeded;
    if (outcome.end != RepairEnd::Repaired) return outcome;
    outcome.rebuilt = missing.size();
    outcome.placed = placed.size();
    outcome.end = checkRegions(job);
    if (outcome.end != RepairEnd::Repaired) return outcome;
    const OutputAccount account = accountOutput(job);
    const std::int64_t written = files.size(job.output);
    if (!outputWhole(account) || written < 0 || static_cast<std::uint64_t>(written) != account.length) {
        outcome.end = RepairEnd::StillDamaged;
    }
    return outcome;
}

std::wstring moreRecoveryNeededText(std::size_t moreNeeded) {
    return L"Cannot repair: " + std::to_wstring(moreNeeded) +
           (moreNeeded == 1 ? L" more recovery slice needed!" : L" more recovery slices needed!");
}

bool joinRepairRegions(const Par2Checks& checks, const PartList& parts, const std::wstring& writtenPath,
                       std::uint64_t outputSize, const std::vector<std::uint64_t>& copied,
                       std::vector<RepairRegion>& regions) {
    regions.clear();
    const Par2Set& set = checks.set;
    if (checks.outputFile < set.files.size()) {
        RepairRegion region;
        region.file = checks.outputFile;
        region.source = writtenPath;
        region.sourceLength = outputSize;
        regions.push_back(region);
        return true;
    }
    struct Placed {
        std::uint32_t number;
        RepairRegion region;
    };
    std::vector<Placed> placed;
    std::uint64_t at = 0;
    std::size_t position = 0;
    for (const PartNode* node = parts.first; node; node = node->next, ++position) {
        const std::size_t f = position < checks.partFile.size() ? checks.partFile[position] : NoPar2File;
        if (f >= set.files.size() || position >= copied.size()) return false;
        RepairRegion region;
        region.file = f;
        region.source = node->entry.path;
        region.sourceLength = copied[position];
        region.copiedAt = at;
        at += copied[position];
        placed.push_back({checks.partNumber[position], region});
    }
    for (const auto& [number, f] : checks.missingParts) {
        RepairRegion region;
        region.file = f;
        placed.push_back({number, region});
    }
    if (placed.empty()) return false;
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.number < b.number; });
    std::uint64_t start = 0;
    for (Placed& p : placed) {
        p.region.outputStart = start;
        start += set.files[p.region.file].length;
        regions.push_back(p.region);
    }
    return true;
}
