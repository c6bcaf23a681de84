// The box keeps its texts as UTF-8 and hands them to the wide Windows functions as UTF-16.
// Space, double quote, '/', ';', '$', '^' and CR are single bytes in UTF-8 and never part of
// another character's bytes, so every rule that looks for them works on whole characters.
#pragma once

#include <string>
#include <string_view>

// Lossless: an unpaired surrogate becomes a three-byte sequence of its own, so the way back
// gives the same code units again.
std::string utf8FromUtf16(std::u16string_view text);

// The inverse of utf8FromUtf16; a byte that starts no valid sequence becomes U+FFFD.
std::u16string utf16FromUtf8(std::string_view text);
