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

// The set's files that the output does not hold, found in the first part's folder by their names and
// checked slice by slice, so that their sound slices serve the solve; a region each, without a
// source where the file is not there. Repaired once every one is checked.
RepairEnd checkSideFiles(JoinState& state, const std::wstring& firstPart, Par2Checks& checks,
                         std::vector<RepairRegion>& regions) {
    if (checks.sideFiles.empty()) return RepairEnd::Repaired;
    const FileOps& files = *state.files;
    const NameRules rules = platformNameRules();
    const std::size_t separator = firstPart.find_last_of(L"\\/");
    const std::wstring folder = separator == std::wstring::npos ? L"" : firstPart.substr(0, separator + 1);
    const std::vector<std::wstring> listing = state.checksumSource.list(folder + L"*");
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[JoinBlockSize]);
    if (!block) return RepairEnd::NoMemory;
    for (std::size_t file : checks.sideFiles) {
        RepairRegion region;
        region.file = file;
        region.inOutput = false;
        const std::vector<std::wstring> keys = listedNameKeys(rules, checks.set.files[file].name);
        for (const std::wstring& name : listing) {
            if (std::find(keys.begin(), keys.end(), rules.caseKey(name)) != keys.end()) region.source = folder + name;
        }
        const FileHandle handle = region.source.empty() ? InvalidFile : files.openForReading(region.source);
        if (handle == InvalidFile) {
            region.source.clear();
            regions.push_back(region);
            continue;
        }
        beginPar2File(checks, checks.part, file);
        for (;;) {
            const std::int64_t got = files.read(handle, block.get(), JoinBlockSize);
            if (got <= 0 || state.stopRequested) {
                if (got < 0 || state.stopRequested) {
                    files.close(handle);
                    return state.stopRequested ? RepairEnd::Stopped : RepairEnd::ReadFailed;
                }
                break;
            }
            region.sourceLength += static_cast<std::uint64_t>(got);
            feedPar2File(checks, checks.part, block.get(), static_cast<std::uint32_t>(got));
        }
        files.close(handle);
        endPar2File(checks, checks.part);
        regions.push_back(region);
    }
    return RepairEnd::Repaired;
}

// The damaged slices of the output's file that the copy pass found elsewhere in the joined bytes.
std::vector<FoundSlice> foundElsewhere(const Par2Checks& checks, const std::vector<RepairRegion>& regions,
                                       const std::vector<std::uint32_t>& damaged) {
    std::vector<FoundSlice> found;
    const SliceSearch& search = checks.outputSearch;
    if (!search.active || regions.size() != 1 || regions.front().file != checks.outputFile) return found;
    const std::uint64_t first = par2FirstSlice(checks.set, checks.outputFile);
    for (std::uint32_t input : damaged) {
        if (input < first || input - first >= search.foundAt.size()) continue;
        const std::uint64_t at = search.foundAt[input - first];
        if (at != NotFoundSlice) found.push_back({input, at});
    }
    return found;
}

}  // namespace

RepairOutcome repairDamagedSlices(JoinOutput& output, PartList& parts, Par2Checks& checks) {
    JoinState& state = output.state;
    const FileOps& files = *state.files;
    if (output.append || !checks.set.found || !parts.first) return {RepairEnd::NotNeeded, 0, 0, 0};
    // Only damage in the output's own files calls for a repair.
    const std::size_t outputDamaged = par2OutputSlicesDamaged(checks, par2Verdict(checks));
    if (outputDamaged == 0) return {RepairEnd::NotNeeded, 0, 0, 0};
    if (!par2SetComplete(checks.set)) return {RepairEnd::TooFew, 0, 0, outputDamaged};

    // The set's other files are checked into the same record: the copy pass is over, and their
    // slices are the solve's inputs too.
    Par2Checks& withSideFiles = checks;
    std::vector<RepairRegion> sideRegions;
    const RepairEnd sides = checkSideFiles(state, parts.first->entry.path, withSideFiles, sideRegions);
    if (sides != RepairEnd::Repaired) return {sides, 0, 0, 0};
    const Par2Verdict verdict = par2Verdict(withSideFiles);

    RepairJob job;
    job.set = &checks.set;
    job.damaged = verdict.badInputSlices;
    job.outputPath = output.partialPath;
    job.files = &files;
    job.threads = state.processorCount();
    job.startThread = state.startThread;
    job.stopRequested = &state.stopRequested;
    // The copy's progress has reached its end by now; the solve, which can take minutes, shows its own.
    JoinWindowOps& window = state.window;
    job.solveProgress = [&window](std::uint32_t permille) {
        window.setProgress(permille);
        window.setTaskbarValue(permille);
    };
    // The output was opened for writing only; the repair reads it too.
    const bool closed = files.close(output.handle);
    output.handle = files.openForReadWrite(output.partialPath);
    if (!closed || output.handle == InvalidFile) return {RepairEnd::WriteFailed, 0, 0, 0};
    job.output = output.handle;
    const std::int64_t written = files.size(output.handle);
    const std::vector<std::uint64_t> copied = copiedSizes(files, parts);
    if (!joinRepairRegions(checks, parts, output.partialPath, written > 0 ? static_cast<std::uint64_t>(written) : 0,
                           copied, job.regions)) {
        return {RepairEnd::TooFew, 0, 0, outputDamaged};
    }
    std::size_t position = 0;
    for (const PartNode* node = parts.first; node; node = node->next, ++position) {
        job.joined.push_back({node->entry.path, copied[position]});
    }
    job.found = foundElsewhere(checks, job.regions, verdict.badInputSlices);
    job.regions.insert(job.regions.end(), sideRegions.begin(), sideRegions.end());
    RepairOutcome outcome = repairOutput(job);
    if (outcome.end != RepairEnd::Repaired) return outcome;
    // Slices found elsewhere were moved, not rebuilt.
    outcome.rebuilt = outputDamaged > outcome.placed ? outputDamaged - outcome.placed : 0;
    return outcome;
}

WholeHashes readBackHashes(JoinOutput& output, bool crc, bool md5) {
    WholeHashes hashes;
    if ((!crc && !md5) || output.handle == InvalidFile) return hashes;
    const FileOps& files = *output.state.files;
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[JoinBlockSize]);
    if (!block || !files.seekTo(output.handle, 0)) return hashes;
    Crc32State crcState = crc32Begin();
    Md5Context md5Context;
    md5Begin(md5Context);
    for (;;) {
        const std::int64_t got = files.read(output.handle, block.get(), JoinBlockSize);
        if (got < 0 || output.state.stopRequested) return hashes;
        if (got == 0) break;
        const auto length = static_cast<std::uint32_t>(got);
        if (crc) crc32Update(crcState, block.get(), length);
        if (md5) md5Update(md5Context, block.get(), length);
    }
    if (crc) hashes.crc = crc32Text(crcState);
    if (md5) hashes.md5 = md5FinalText(md5Context);
    return hashes;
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
