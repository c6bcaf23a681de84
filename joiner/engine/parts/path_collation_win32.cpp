// Windows path collation: the user's locale through lstrcmpW.
#include "path_collation.h"

#include <windows.h>

int comparePathsPlatform(const wchar_t* a, const wchar_t* b) { return lstrcmpW(a, b); }

bool samePathIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() > 0x7FFFFFFF || b.size() > 0x7FFFFFFF) return false;
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}
