#include "prejoin_checks.h"

#include <set>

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

std::wstring missingText(const OrdinalGaps& gaps) {
    if (gaps.missingCount == 0) return {};
    const std::wstring head =
        gaps.missingCount > MaxListed
            ? L"You seem to be missing more than " + std::to_wstring(MaxListed) + L" parts with ordinals: "
            : L"You seem to be missing " + std::to_wstring(gaps.missingCount) + L" part(s) with ordinal(s): ";
    return head + gaps.missingList;
}

std::wstring repeatedText(const OrdinalGaps& gaps) {
    if (gaps.repeatedCount == 0) return {};
    return L"You seem to have " + std::to_wstring(gaps.repeatedCount) +
           L" part(s) with an ordinal that an earlier part has: " + gaps.repeatedList;
}

}  // namespace

OrdinalGaps missingOrdinals(const PartList& parts) {
    OrdinalGaps gaps;
    if (!parts.first) return gaps;
    std::uint32_t previous = parts.first->entry.ordinal;
    std::set<std::uint32_t> seen{previous};
    std::set<std::uint32_t> repeated;
    for (const PartNode* node = parts.first->next; node; node = node->next) {
        const std::uint32_t ordinal = node->entry.ordinal;
        // A second copy of a part leaves no gap: the next part follows the first copy.
        if (!seen.insert(ordinal).second) {
            ++gaps.repeatedCount;
            if (repeated.insert(ordinal).second) {
                if (repeated.size() <= MaxListed) appendNumber(gaps.repeatedList, ordinal);
                if (repeated.size() == MaxListed + 1) gaps.repeatedList += L", ...";
            }
            continue;
        }
        if (gaps.missingCount > MaxListed) continue;
        // Every ordinal strictly between two neighbours is missing; one not above its predecessor
        // (the list out of order) reports the predecessor's next one, once.
        for (std::uint32_t j = previous;;) {
            ++j;
            if (j == ordinal) break;
            ++gaps.missingCount;
            if (gaps.missingCount > MaxListed) {
                gaps.missingList += L", ...";
                break;
            }
            appendNumber(gaps.missingList, j);
            if (ordinal <= j) break;
        }
        previous = ordinal;
    }
    return gaps;
}

OddSizes oddSizes(const PartList& parts) {
    OddSizes sizes;
    if (!parts.first) return sizes;
    const std::uint64_t firstSize = parts.first->entry.size;
    for (const PartNode* node = parts.first->next; node; node = node->next) {
        const PartEntry& entry = node->entry;
        if (!node->next) {
            sizes.lastSmaller = entry.size < firstSize;
        } else if (entry.size != firstSize) {
            // The ninth odd part ends the test: no later part is looked at, the last one neither.
            if (sizes.oddCount == MaxListed) {
                sizes.oddList += L", ...";
                break;
            }
            appendNumber(sizes.oddList, entry.ordinal);
            ++sizes.oddCount;
        }
    }
    return sizes;
}

bool runPreJoinChecks(const PartList& parts, bool testMissing, bool testSizes, const JoinWindowOps& window) {
    const PartNode* first = parts.first;
    if (!first || first->entry.ordinal != 1 || !endsWithDot001(first->entry.path)) return true;

    const std::uint32_t warnNo = BoxYesNo | BoxIconWarning | BoxDefaultButton2;
    if (testMissing) {
        const OrdinalGaps gaps = missingOrdinals(parts);
        const std::wstring missing = missingText(gaps), repeated = repeatedText(gaps);
        if (!missing.empty() || !repeated.empty()) {
            const std::wstring both =
                missing.empty() || repeated.empty() ? missing + repeated : missing + L".\n\n" + repeated;
            if (!askYes(window, both + ContinueQuestion, L"Test Missing Parts", warnNo)) return false;
        }
    }
    if (testSizes) {
        const OddSizes sizes = oddSizes(parts);
        if (sizes.oddCount > 0) {
            std::wstring text = L"It seems that " + std::to_wstring(sizes.oddCount) +
                                L" part(s) have different file size than first part, this could mean that those "
                                L"parts are corrupted or do not belong in the same group. Ordinal(s) of part(s) "
                                L"with different size: " +
                                sizes.oddList + ContinueQuestion;
            if (!askYes(window, text, L"Test Parts Size", warnNo)) return false;
        }
        if (!sizes.lastSmaller) {
            std::wstring text =
                L"It seems that last part doesn't have smaller file size which could be a sign "
                L"that you are missing last part, however this is not necessarily true." +
                ContinueQuestion.substr(1);
            if (!askYes(window, text, L"Test Parts Size", BoxYesNo | BoxIconInformation)) return false;
        }
    }
    return true;
}
