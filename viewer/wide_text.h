#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Texts of UTF-16 code units: paths, titles and registry values. On Windows they are what the
// wide functions take; natively the same code units, so the tests see what Windows sees.
#ifdef _WIN32
using WideChar = wchar_t;
#else
using WideChar = char16_t;
#endif
using WideText = std::basic_string<WideChar>;
using WideView = std::basic_string_view<WideChar>;

// An ASCII text as code units.
inline WideText widened(std::string_view ascii) { return WideText(ascii.begin(), ascii.end()); }
