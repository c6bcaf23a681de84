#pragma once
// Before a join: look for missing or repeated part numbers and for parts of odd size, and ask
// whether to go on.
#include "part_list.h"
#include "window_ops.h"

#include <cstdint>
#include <string>

// Lists hold at most eight numbers, then ", ...".
struct OrdinalGaps {
    std::uint32_t missingCount = 0;  // past eight it stops counting at nine
    std::wstring missingList;
    // Parts whose ordinal an earlier part of the list already has (two copies of one part).
    std::uint32_t repeatedCount = 0;
    std::wstring repeatedList;  // each repeated ordinal once
};
// The ordinals missing between the parts in list order, and those that come again.
OrdinalGaps missingOrdinals(const PartList& parts);

struct OddSizes {
    std::uint32_t oddCount = 0;
    std::wstring oddList;
    bool lastSmaller = true;
};
// The parts before the last whose size differs from the first part's, and whether the last is smaller.
OddSizes oddSizes(const PartList& parts);

// True: go on (also when no test applies). False: the user declined one of the questions.
bool runPreJoinChecks(const PartList& parts, bool testMissing, bool testSizes, const JoinWindowOps& window);
