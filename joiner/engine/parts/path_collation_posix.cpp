// Native path collation: letters compare without case first, then lower case before upper case,
// then by code unit, so the order is total and deterministic and digits stay characters.
#include "path_collation.h"

namespace {

wchar_t foldCase(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

int sign(long difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

}  // namespace

int comparePathsPlatform(const wchar_t* a, const wchar_t* b) {
    int caseOrder = 0;
    int unitOrder = 0;
    for (;; ++a, ++b) {
        wchar_t ca = *a, cb = *b;
        if (foldCase(ca) != foldCase(cb)) return sign(static_cast<long>(foldCase(ca)) - foldCase(cb));
        if (ca == 0) break;
        if (ca != cb && caseOrder == 0) {
            bool lowerA = ca >= L'a' && ca <= L'z';
            bool lowerB = cb >= L'a' && cb <= L'z';
            caseOrder = lowerA == lowerB ? 0 : (lowerA ? -1 : 1);
            if (caseOrder == 0 && unitOrder == 0) unitOrder = sign(static_cast<long>(ca) - cb);
        }
    }
    return caseOrder != 0 ? caseOrder : unitOrder;
}

bool samePathIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldCase(a[i]) != foldCase(b[i])) return false;
    }
    return true;
}
