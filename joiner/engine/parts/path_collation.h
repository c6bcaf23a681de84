#pragma once
// Comparison of whole paths for the path sort key: negative, 0 or positive like strcmp.
// Case-sensitive, digits compared as characters (x.10 before x.9).

#include <string>

using PathCollation = int (*)(const wchar_t* a, const wchar_t* b);

// lstrcmpW in the Windows build; natively a fixed collation close to it (see the native source).
int comparePathsPlatform(const wchar_t* a, const wchar_t* b);

// Whether two paths are the same text without regard to case.
bool samePathIgnoringCase(const std::wstring& a, const std::wstring& b);
