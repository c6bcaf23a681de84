#pragma once
// Shared by the libFuzzer targets: a failed check ends the run with its reason, and inputs that
// stand for UTF-16 text are read as little-endian code units.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

inline void require(bool condition, const char* what) {
    if (condition) return;
    std::fputs(what, stderr);
    std::fputc('\n', stderr);
    std::abort();
}

// The input's bytes in pairs, low byte first; an odd last byte is dropped.
template <typename Unit>
std::basic_string<Unit> utf16Units(const uint8_t* data, size_t size) {
    std::basic_string<Unit> text;
    text.reserve(size / 2);
    for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<Unit>(data[i] | data[i + 1] << 8);
    return text;
}
