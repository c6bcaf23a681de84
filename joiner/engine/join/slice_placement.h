#pragma once
// Slices the copy pass found away from their places (a part before them missing or cut short) are
// written to their places in the output, so that only what is truly gone is rebuilt. They are read
// from the parts, as the copy pass joined them: the parts are only read, so no slice placed can
// overwrite the bytes of one still to be placed, whichever way each has moved.
#include "join_repair.h"

#include <cstdint>
#include <vector>

// The input slices of found that have a place in the output, ascending; with write, each is written
// there (without, nothing is read or written: which slices the rebuild is left with).
RepairEnd placeFoundSlices(const RepairJob& job, bool write, std::vector<std::uint32_t>& placed);

// damaged without placed; both ascending.
std::vector<std::uint32_t> slicesStillMissing(const std::vector<std::uint32_t>& damaged,
                                              const std::vector<std::uint32_t>& placed);
