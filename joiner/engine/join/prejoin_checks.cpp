#include "prejoin_checks.h"

namespace {

constexpr std::uint32_t MaxListed = 8;
const std::wstring ContinueQuestion = L".\n\nAre you sure that you wish to continue join operation?";

// Ordinals are shown as signed 32-bit numbers.
void appendNumber(std::wstring& list, std::uint32_t value) {
    if (!list.empty()) list += L", ";
    list += std::to_wstring(static_cast<std::int32_t>(value));
}

// Stricter than discovery: the checks apply to name.001 only.
bool endsWithDot001(const std::wstring& path) {
    return path.size() >= 5 && path.compare(path.size() - 4, 4, L".001") == 0;
}

bool askYes(const JoinWindowOps& window, const std::wstring& text, const wchar_t* caption, std::uint32_t style) {
    return window.messageBox(text, caption, style, true) == BoxAnswerYes;
}

}  // namespace

bool runPreJoinChecks(const PartList& parts, bool testMissing, bool testSizes, const JoinWindowOps& window) {
    const PartNode* first = parts.first;
    if (!first || first->entry.ordinal != 1 || !endsWithDot001(first->entry.path)) return true;

    std::uint32_t previous = 1;
    std::uint32_t missingCount = 0;
    std::wstring missingList;

    const std::uint64_t firstSize = first->entry.size;
    std::uint32_t oddCount = 0;
    std::wstring oddList;
    bool lastSmaller = true;
    bool sizeTestRunning = testSizes;

    for (const PartNode* node = first->next; node; node = node->next) {
        const PartEntry& entry = node->entry;
        if (testMissing && missingCount <= MaxListed) {
            std::uint32_t j = previous;
            for (;;) {
                ++j;
                if (j == entry.ordinal) break;
                ++missingCount;
                if (missingCount <= MaxListed) {
                    appendNumber(missingList, j);
                } else {
                    missingList += L", ...";
                    break;
                }
                if (entry.ordinal <= j) break;
            }
            previous = entry.ordinal;
        }
        if (sizeTestRunning) {
            if (!node->next) {
                lastSmaller = entry.size < firstSize;
            } else if (entry.size != firstSize) {
                if (oddCount < MaxListed) {
                    appendNumber(oddList, entry.ordinal);
                    ++oddCount;
                } else {
                    oddList += L", ...";
                    sizeTestRunning = false;
                }
            }
        }
    }

    const std::uint32_t warnNo = BoxYesNo | BoxIconWarning | BoxDefaultButton2;
    if (testMissing && missingCount > 0) {
        std::wstring text = missingCount > MaxListed
                                ? L"You seem to be missing more than " + std::to_wstring(MaxListed) +
                                      L" parts with ordinals: "
                                : L"You seem to be missing " + std::to_wstring(missingCount) +
                                      L" part(s) with ordinal(s): ";
        if (!askYes(window, text + missingList + ContinueQuestion, L"Test Missing Parts", warnNo)) return false;
    }
    if (testSizes) {
        if (oddCount > 0) {
            std::wstring text = L"It seems that " + std::to_wstring(oddCount) +
                                L" part(s) have different file size than first part, this could mean that those "
                                L"parts are corrupted or do not belong in the same group. Ordinal(s) of part(s) "
                                L"with different size: " +
                                oddList + ContinueQuestion;
            if (!askYes(window, text, L"Test Parts Size", warnNo)) return false;
        }
        if (!lastSmaller) {
            std::wstring text = L"It seems that last part doesn't have smaller file size which could be a sign "
                                L"that you are missing last part, however this is not necessarily true." +
                                ContinueQuestion.substr(1);
            if (!askYes(window, text, L"Test Parts Size", BoxYesNo | BoxIconInformation)) return false;
        }
    }
    return true;
}
