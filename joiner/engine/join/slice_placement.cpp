#include "slice_placement.h"

#include "repair_files.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>

namespace {

// length bytes at offset of the parts as the copy pass joined them, one after another.
bool readJoined(const RepairJob& job, ReadHandles& parts, std::uint64_t offset, std::uint8_t* bytes,
                std::uint32_t length) {
    std::uint64_t pieceStart = 0;
    for (const JoinedPiece& piece : job.joined) {
        const std::uint64_t pieceEnd = pieceStart + piece.length;
        if (length > 0 && offset < pieceEnd) {
            const std::uint64_t within = offset - pieceStart;
            const auto take = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, pieceEnd - offset));
            const FileHandle file = parts.get(piece.path);
            if (file == InvalidFile || !readAt(*job.files, file, within, take, bytes, take)) return false;
            bytes += take;
            offset += take;
            length -= take;
        }
        pieceStart = pieceEnd;
    }
    return length == 0;
}

}  // namespace

RepairEnd placeFoundSlices(const RepairJob& job, bool write, std::vector<std::uint32_t>& placed) {
    placed.clear();
    if (job.found.empty()) return RepairEnd::Repaired;
    const Par2Set& set = *job.set;
    std::uint64_t joinedLength = 0;
    for (const JoinedPiece& piece : job.joined) joinedLength += piece.length;
    std::unique_ptr<std::uint8_t[]> block(write ? new (std::nothrow) std::uint8_t[CopyBlock] : nullptr);
    if (write && !block) return RepairEnd::NoMemory;
    ReadHandles parts(*job.files);
    for (const FoundSlice& found : job.found) {
        std::uint64_t first = 0;
        std::size_t f = 0;
        while (f < set.files.size() && first + par2SliceCount(set, set.files[f]) <= found.input) {
            first += par2SliceCount(set, set.files[f]);
            ++f;
        }
        const RepairRegion* region = nullptr;
        for (const RepairRegion& candidate : job.regions) {
            if (candidate.file == f) region = &candidate;
        }
        if (f == set.files.size() || !region) continue;
        const std::uint64_t within = (found.input - first) * set.sliceSize;
        const std::uint64_t length = std::min(set.sliceSize, set.files[f].length - within);
        if (found.at > joinedLength || length > joinedLength - found.at) continue;
        for (std::uint64_t done = 0; write && done < length; done += CopyBlock) {
            if (job.stopRequested && *job.stopRequested) return RepairEnd::Stopped;
            const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(CopyBlock, length - done));
            if (!readJoined(job, parts, found.at + done, block.get(), piece)) return RepairEnd::ReadFailed;
            if (!writeAt(*job.files, job.output, region->outputStart + within + done, block.get(), piece)) {
                return RepairEnd::WriteFailed;
            }
        }
        placed.push_back(found.input);
    }
    std::sort(placed.begin(), placed.end());
    placed.erase(std::unique(placed.begin(), placed.end()), placed.end());
    return RepairEnd::Repaired;
}

std::vector<std::uint32_t> slicesStillMissing(const std::vector<std::uint32_t>& damaged,
                                              const std::vector<std::uint32_t>& placed) {
    std::vector<std::uint32_t> missing;
    std::set_difference(damaged.begin(), damaged.end(), placed.begin(), placed.end(), std::back_inserter(missing));
    return missing;
}
