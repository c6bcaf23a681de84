#pragma once
// The repair stage of a join: once the copy pass has found damaged or missing slices of a recovery
// set's files, the lost slices are rebuilt into the temporary output, whose every region is then
// checked against its file's MD5 before the output may take its name. The parts on disk are only
// read. Where every region already lies in the output at its described place and length (damaged
// bytes only), the rebuilt slices are written over the damaged ones there; where a part is missing,
// short or long, the output is first written again from the parts in the described layout.
#include "checksum_files.h"
#include "file_io.h"
#include "join_output.h"
#include "par2_checks.h"
#include "par2_set.h"
#include "part_list.h"
#include "slice_rebuild.h"
#include "worker_thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One file of the set as the output holds it: where its bytes go in the output, and where they
// can be read now: a part on disk, or, for a set that describes the joined file, the output itself
// at the same place; no source when the file is missing.
struct RepairRegion {
    std::size_t file = 0;           // in Par2Set::files
    std::uint64_t outputStart = 0;  // where its described bytes begin in the output
    std::wstring source;            // empty: missing
    std::uint64_t sourceLength = 0;  // bytes there, which may differ from the described length
    std::uint64_t copiedAt = 0;      // where the copy pass put those bytes in the output
};

struct RepairJob {
    const Par2Set* set = nullptr;
    std::vector<std::uint32_t> damaged;  // input slice numbers, ascending (the copy pass's verdict)
    std::vector<RepairRegion> regions;   // the output's files in output order
    FileHandle output = InvalidFile;     // the temporary output, open for reading and writing
    std::wstring outputPath;             // its path, which a region's source may name
    const FileOps* files = &platformFileOps();
    unsigned threads = 1;
    WorkerThread* (*startThread)(WorkerEntry, void*) = startWorkerThread;
    const std::atomic<bool>* stopRequested = nullptr;
};

// How a repair ends. NotNeeded: no recovery set, or nothing of it damaged, and the join goes on as
// before. Repaired: the output is whole and checked. TooFew: not enough recovery data, and the join
// ends as a mismatch does, saying how much more. Every other end stops the join: the output is not
// to take its name.
enum class RepairEnd { NotNeeded, Repaired, TooFew, Stopped, ReadFailed, WriteFailed, NoMemory, StillDamaged };

struct RepairOutcome {
    RepairEnd end = RepairEnd::Repaired;
    std::size_t rebuilt = 0;     // slices rebuilt
    std::size_t moreNeeded = 0;  // with TooFew
};

RepairOutcome repairOutput(const RepairJob& job);

// Whether the copy pass put every region where it belongs, whole, so that only damaged slices change.
bool outputInDescribedLayout(const RepairJob& job);

// The status of a join that lacks recovery data, in the style of the mismatch texts.
std::wstring moreRecoveryNeededText(std::size_t moreNeeded);

// The regions of a join's new output named outputPath, written to writtenPath (its temporary name).
// A set that describes the output: one region, the written output itself (outputSize bytes there). A set that describes the parts: each listed part in
// list order (copied[i] bytes of part i in the output, one after another), and each file of the set
// that the list lacks but that is named like a part (the output's name, a dot, digits) placed among
// them by its number. False when neither fits: a listed part the set does not describe, or no file
// of the set named as the output or a part.
bool joinRepairRegions(const Par2Set& set, const PartList& parts, const std::wstring& outputPath,
                       const std::wstring& writtenPath, std::uint64_t outputSize, const std::vector<std::uint64_t>& copied, const NameRules& rules,
                       std::vector<RepairRegion>& regions);

// After the copy pass of a new output: the slices the recovery set found damaged or missing rebuilt
// into the temporary output, the status line saying why where that stops the join. An append is
// never repaired: the first part would be rewritten in place.
RepairOutcome repairDamagedSlices(JoinOutput& output, PartList& parts, const Par2Checks& checks);
// Whether the repair's end stops the join.
bool repairStopsJoin(RepairEnd end);
// After the checksum results are shown: the listed parts whose bytes were rebuilt show "repaired".
void markRepairedParts(PartList& parts, const Par2Checks& checks);
