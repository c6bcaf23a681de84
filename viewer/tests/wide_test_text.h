#pragma once
// UTF-8 test texts as the viewer's UTF-16 texts and back, so that tables stay readable. A lone
// surrogate comes back as U+FFFD, so a split pair shows in any comparison.
#include <string>
#include <string_view>

#include "utf8_text.h"
#include "wide_text.h"

inline WideText wide(std::string_view utf8) {
    const std::u16string units = utf16FromUtf8(utf8, LoneSurrogate::Replaced);
    return WideText(units.begin(), units.end());
}

inline std::string utf8(WideView text) {
    return utf8FromUtf16(std::u16string(text.begin(), text.end()), LoneSurrogate::Replaced);
}
