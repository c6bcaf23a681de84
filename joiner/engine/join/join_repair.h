#pragma once
// The repair stage of a join: after the copy pass of a new output, the slices a recovery set found
// damaged or missing are rebuilt into the temporary output, whose every region is then checked
// against its file's MD5 before the output may take its name. The parts on disk are only read.
// Where every region already lies in the output at its described place and length (damaged bytes
// only), the rebuilt slices are written over the damaged ones there; where a part is missing, short
// or long, the output is first written again from the parts in the described layout.
#include "block_consumer.h"
#include "checksum_files.h"
#include "file_io.h"
#include "join_output.h"
#include "par2_checks.h"
#include "part_list.h"
#include "slice_rebuild.h"
#include "worker_thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One file of the set as the output holds it: where its bytes go in the output, and where they
// can be read now: a part on disk, or, for a set that describes the joined file, the output itself
// at the same place; no source when the file is missing.
struct RepairRegion {
    std::size_t file = 0;  // in Par2Set::files
    // False for a file of the set that the output does not hold (an .nfo beside the parts): read
    // from its source where its slices are needed, never written.
    bool inOutput = true;
    std::uint64_t outputStart = 0;   // where its described bytes begin in the output
    std::wstring source;             // empty: missing
    std::uint64_t sourceLength = 0;  // bytes there, which may differ from the described length
    std::uint64_t copiedAt = 0;      // where the copy pass put those bytes in the output
};

// A damaged input slice that the copy pass found elsewhere: at this offset of the parts as it joined them.
struct FoundSlice {
    std::uint32_t input = 0;
    std::uint64_t at = 0;
};

// A part as the copy pass joined it: its path and the bytes copied from it.
struct JoinedPiece {
    std::wstring path;
    std::uint64_t length = 0;
};

struct RepairJob {
    const Par2Set* set = nullptr;
    std::vector<std::uint32_t> damaged;  // input slice numbers, ascending (the copy pass's verdict)
    std::vector<RepairRegion> regions;   // the output's files in output order
    std::vector<FoundSlice> found;       // of damaged, those found away from their places
    std::vector<JoinedPiece> joined;     // the parts in the order the copy pass joined them
    FileHandle output = InvalidFile;     // the temporary output, open for reading and writing
    std::wstring outputPath;             // its path, which a region's source may name
    const FileOps* files = &platformFileOps();
    unsigned threads = 1;
    WorkerThread* (*startThread)(WorkerEntry, void*) = startWorkerThread;
    const std::atomic<bool>* stopRequested = nullptr;
    std::function<void(std::uint32_t permille)> solveProgress;  // as SliceRebuild's
};

// How a repair ends, from the rebuild of a job to the stage of a join: the one word the join
// decides on. NotNeeded: no recovery set, or nothing of it damaged, and the join goes on as before.
// Repaired: the output is whole and checked. TooFew: not enough recovery data, and the join ends as
// a mismatch does, saying how much more. Every other end stops the join, and the output does not
// take its name.
enum class RepairEnd { NotNeeded, Repaired, TooFew, Stopped, ReadFailed, WriteFailed, NoMemory, StillDamaged };

struct RepairOutcome {
    RepairEnd end = RepairEnd::Repaired;
    std::size_t rebuilt = 0;     // slices rebuilt; of the join's stage, the output's own slices
    std::size_t placed = 0;      // slices found elsewhere and written to their places
    std::size_t moreNeeded = 0;  // with TooFew
};

RepairOutcome repairOutput(const RepairJob& job);

// Whether the copy pass put every region where it belongs, whole, so that only damaged slices change.
bool outputInDescribedLayout(const RepairJob& job);

// How the output's described bytes are accounted for once the damaged slices are rebuilt: copied
// from a source, rebuilt from the set, or refused (no source and not rebuilt, a gap or an overlap
// between regions). Only a whole account may end in success.
struct OutputAccount {
    std::uint64_t copied = 0;
    std::uint64_t rebuilt = 0;
    std::uint64_t refused = 0;
    std::uint64_t length = 0;  // where the last region ends
};
OutputAccount accountOutput(const RepairJob& job);
bool outputWhole(const OutputAccount& account);

// The status of a join that lacks recovery data, in the style of the mismatch texts.
std::wstring moreRecoveryNeededText(std::size_t moreNeeded);

// The output regions of a join's new output, written to writtenPath (its temporary name). A set
// that describes the output: one region, the written output itself (outputSize bytes there). A set
// of the parts: each listed part (copied[i] bytes of part i in the output, one after another) and
// each part the list lacks, placed by the numbers of their set files (checks.partNumber,
// checks.missingParts). False when a listed part is not a file of the set, or nothing is placed.
bool joinRepairRegions(const Par2Checks& checks, const PartList& parts, const std::wstring& writtenPath,
                       std::uint64_t outputSize, const std::vector<std::uint64_t>& copied,
                       std::vector<RepairRegion>& regions);

// The repair stage of a new output's join, the status line left for the join to set from the end.
// An append is never repaired: the first part would be rewritten in place.
RepairOutcome repairDamagedSlices(JoinOutput& output, PartList& parts, Par2Checks& checks);
// The whole-output hashes of a repaired output, read back from it (the copy pass hashed the damaged
// bytes); empty where not asked for, or where the output could not be read.
WholeHashes readBackHashes(JoinOutput& output, bool crc, bool md5);
// After the checksum results are shown: the listed parts whose bytes were rebuilt show "repaired".
void markRepairedParts(PartList& parts, const Par2Checks& checks);
