#include "line_probe.h"

#include <cstddef>

namespace {

constexpr uint32_t white = 0xFFFFFF;

// 0 or 1 for a black or white pixel; -1 for anything between. A 15- or 16-bit display keeps 5 bits
// of a channel, so white may read back as 0xF8 and black as up to 0x07.
int bitOf(uint32_t word) {
    int blacks = 0;
    int whites = 0;
    for (int shift : {0, 8, 16}) {
        const uint32_t channel = (word >> shift) & 0xFF;
        blacks += channel <= 0x07;
        whites += channel >= 0xF8;
    }
    return blacks == 3 ? 0 : whites == 3 ? 1 : -1;
}

size_t wordAt(int line, int plane, int length, int planes, bool columns) {
    return columns ? size_t(plane) * size_t(length) + size_t(line) : size_t(line) * size_t(planes) + size_t(plane);
}

}  // namespace

int lineProbePlanes(int sourceLength) {
    int planes = 1;
    while (planes < 31 && (int64_t{1} << planes) < sourceLength) ++planes;
    return planes;
}

std::vector<uint32_t> lineProbePattern(int sourceLength, bool columns) {
    if (sourceLength <= 0) return {};
    const int planes = lineProbePlanes(sourceLength);
    std::vector<uint32_t> words(size_t(sourceLength) * size_t(planes));
    for (int line = 0; line < sourceLength; ++line) {
        for (int plane = 0; plane < planes; ++plane) {
            words[wordAt(line, plane, sourceLength, planes, columns)] = (line >> plane) & 1 ? white : 0;
        }
    }
    return words;
}

std::vector<int32_t> keptLinesFromProbe(const std::vector<uint32_t>& words, int sourceLength, int targetLength,
                                        bool columns) {
    if (sourceLength <= 0 || targetLength <= 0) return {};
    const int planes = lineProbePlanes(sourceLength);
    if (words.size() != size_t(targetLength) * size_t(planes)) return {};
    std::vector<int32_t> kept(static_cast<size_t>(targetLength));
    for (int line = 0; line < targetLength; ++line) {
        int32_t index = 0;
        for (int plane = 0; plane < planes; ++plane) {
            const int bit = bitOf(words[wordAt(line, plane, targetLength, planes, columns)]);
            if (bit < 0) return {};
            index |= int32_t(bit) << plane;
        }
        if (index >= sourceLength || (line > 0 && index < kept[size_t(line) - 1])) return {};
        kept[size_t(line)] = index;
    }
    return kept;
}
