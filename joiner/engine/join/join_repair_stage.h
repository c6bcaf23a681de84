#pragma once
// Where the join meets the repair: after the copy pass of a new output, the slices a recovery set
// found damaged or missing are rebuilt into the temporary output before it takes its name.
#include "block_consumer.h"
#include "join_output.h"
#include "par2_checks.h"

#include <cstddef>

enum class RepairStageEnd {
    NotNeeded,  // no recovery set, or nothing of it damaged: the join goes on as before
    Repaired,   // the output is whole and checked; the parts with rebuilt bytes show "repaired"
    TooFew,     // not enough recovery data: the join ends as a mismatch does, saying how much more
    Failed,     // the status line says why; the output is not to take its name
};

struct RepairStageResult {
    RepairStageEnd end = RepairStageEnd::NotNeeded;
    std::size_t rebuilt = 0;  // slices of the output rebuilt
    std::size_t moreNeeded = 0;
};

// An append is never repaired: the first part would be rewritten in place.
RepairStageResult repairDamagedSlices(JoinOutput& output, PartList& parts, Par2Checks& checks);
// The whole-output hashes of a repaired output, read back from it (the copy pass hashed the damaged
// bytes); empty where not asked for, or where the output could not be read.
WholeHashes readBackHashes(JoinOutput& output, bool crc, bool md5);
// After the checksum results are shown: the listed parts whose bytes were rebuilt show "repaired".
void markRepairedParts(PartList& parts, const Par2Checks& checks);
