#pragma once
// UTF-8 and texts of UTF-16 code units, in one place for every program: the native sides of file
// access and folder listing name files with them, the checksum-file reader decodes names, and the
// message box keeps its texts as UTF-8. Callers differ only in what becomes of a surrogate that is
// not half of a pair, and say so by a LoneSurrogate.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class LoneSurrogate {
    // U+FFFD both ways: the text is well-formed Unicode, as a file name the system takes must be.
    Replaced,
    // Three bytes of its own, and decoded back from them: UTF-16 to UTF-8 and back gives the same
    // code units, which the message box's texts rely on (a command line may hold anything).
    Kept,
};

// One code point up to U+10FFFF as its one to four UTF-8 bytes.
inline void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

inline bool isSurrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The UTF-8 sequence that starts at text[at]: its code point and its length in bytes. Length 0
// where none starts there: a continuation byte, a byte that never leads (C0, C1, F5 to FF), a lead
// without all its continuation bytes, an overlong form, a value past U+10FFFF, and an encoded
// surrogate unless surrogates are kept.
struct Utf8Sequence {
    std::uint32_t codePoint = 0;
    std::size_t length = 0;
};

inline Utf8Sequence utf8SequenceAt(std::string_view text, std::size_t at, LoneSurrogate surrogates) {
    if (at >= text.size()) return {};
    const auto lead = static_cast<std::uint8_t>(text[at]);
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || text.size() - at < length) return {};
    std::uint32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(text[at + k]);
        if ((next & 0xC0) != 0x80) return {};
        c = (c << 6) | (next & 0x3Fu);
    }
    const std::uint32_t least = length == 4 ? 0x10000 : length == 3 ? 0x800 : length == 2 ? 0x80 : 0;
    if (c < least || c > 0x10FFFF) return {};
    if (isSurrogate(c) && surrogates == LoneSurrogate::Replaced) return {};
    return {c, length};
}

// Whether text is well-formed UTF-8 throughout (an encoded surrogate is not).
inline bool isUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Sequence sequence = utf8SequenceAt(text, at, LoneSurrogate::Replaced);
        if (sequence.length == 0) return false;
        at += sequence.length;
    }
    return true;
}

namespace utf8_units {

// Code units of 16 bits carry a code point past U+FFFF as a surrogate pair; wider units (a native
// 32-bit wchar_t) carry every code point in one.
template <typename Unit>
std::basic_string<Unit> fromUtf8(std::string_view text, LoneSurrogate surrogates) {
    std::basic_string<Unit> out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Sequence sequence = utf8SequenceAt(text, at, surrogates);
        if (sequence.length == 0) {
            out += static_cast<Unit>(0xFFFD);  // the byte is passed over alone
            ++at;
            continue;
        }
        const std::uint32_t c = sequence.codePoint;
        if (sizeof(Unit) == 2 && c >= 0x10000) {
            out += static_cast<Unit>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<Unit>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<Unit>(c);
        }
        at += sequence.length;
    }
    return out;
}

template <typename Unit>
std::string toUtf8(std::basic_string_view<Unit> text, LoneSurrogate surrogates) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = static_cast<std::uint32_t>(text[i]);
        const std::uint32_t next = i + 1 < text.size() ? static_cast<std::uint32_t>(text[i + 1]) : 0;
        if (sizeof(Unit) == 2 && c >= 0xD800 && c <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
            ++i;
        } else if (isSurrogate(c) && surrogates == LoneSurrogate::Replaced) {
            c = 0xFFFD;
        }
        if (c > 0x10FFFF) c = 0xFFFD;
        appendUtf8(out, c);
    }
    return out;
}

}  // namespace utf8_units

// UTF-16 code units to UTF-8 and back; a byte that starts no sequence becomes U+FFFD.
inline std::string utf8FromUtf16(std::u16string_view text, LoneSurrogate surrogates) {
    return utf8_units::toUtf8<char16_t>(text, surrogates);
}
inline std::u16string utf16FromUtf8(std::string_view text, LoneSurrogate surrogates) {
    return utf8_units::fromUtf8<char16_t>(text, surrogates);
}

// A path as the native file system names it, and back: surrogates and malformed bytes replaced.
inline std::string utf8FromWide(std::wstring_view path) {
    return utf8_units::toUtf8<wchar_t>(path, LoneSurrogate::Replaced);
}
inline std::wstring wideFromUtf8(std::string_view text) {
    return utf8_units::fromUtf8<wchar_t>(text, LoneSurrogate::Replaced);
}
