#include <gtest/gtest.h>

#include <vector>

#include "line_probe.h"

namespace {

// What a stretch that keeps the lines `selection` would read back: those lines of the pattern.
std::vector<uint32_t> answerKeeping(const std::vector<int32_t>& selection, int sourceLength, bool columns) {
    const std::vector<uint32_t> pattern = lineProbePattern(sourceLength, columns);
    const size_t planes = size_t(lineProbePlanes(sourceLength));
    const size_t target = selection.size();
    std::vector<uint32_t> words(target * planes);
    for (size_t line = 0; line < target; ++line) {
        for (size_t plane = 0; plane < planes; ++plane) {
            const size_t from = size_t(selection[line]);
            words[columns ? plane * target + line : line * planes + plane] =
                pattern[columns ? plane * size_t(sourceLength) + from : from * planes + plane];
        }
    }
    return words;
}

TEST(LineProbe, PlanesHoldEveryIndex) {
    const struct {
        int length, planes;
    } cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {1024, 10}, {1025, 11}, {65535, 16}, {65536, 16}, {65537, 17}};
    for (const auto& test : cases) EXPECT_EQ(lineProbePlanes(test.length), test.planes) << test.length;
}

TEST(LineProbe, CleanSelectionsAreReadBack) {
    const struct {
        const char* name;
        int sourceLength;
        std::vector<int32_t> selection;
    } cases[] = {
        {"same size", 5, {0, 1, 2, 3, 4}},   {"every other line", 10, {0, 2, 4, 6, 8}},
        {"uneven steps", 10, {0, 2, 5, 9}},  {"one line kept twice", 7, {0, 3, 3, 6}},
        {"the last line only", 1000, {999}},
    };
    for (const auto& test : cases) {
        for (bool columns : {true, false}) {
            SCOPED_TRACE(testing::Message() << test.name << (columns ? ", columns" : ", rows"));
            const std::vector<uint32_t> words = answerKeeping(test.selection, test.sourceLength, columns);
            EXPECT_EQ(keptLinesFromProbe(words, test.sourceLength, int(test.selection.size()), columns),
                      test.selection);
        }
    }
}

TEST(LineProbe, WhiteAsA16BitDisplayReadsItBackCounts) {
    std::vector<uint32_t> words = answerKeeping({1, 2, 3}, 4, true);
    for (uint32_t& word : words) word = word ? 0xF8FCF8 : 0x070307;
    EXPECT_EQ(keptLinesFromProbe(words, 4, 3, true), (std::vector<int32_t>{1, 2, 3}));
}

TEST(LineProbe, AnswersThatAreNoCleanSelectionAreRefused) {
    // Ten source lines take 4 planes, like 16, whose pattern can also write the indexes 10 to 15.
    const int sourceLength = 10;
    const struct {
        const char* name;
        int targetLength;
        std::vector<int32_t> selection;
        void (*damage)(std::vector<uint32_t>&);
    } cases[] = {
        {"a step backwards", 4, {0, 5, 3, 9}, nullptr},
        {"mirrored", 4, {9, 6, 3, 0}, nullptr},
        {"an index past the last line", 3, {0, 5, 12}, nullptr},
        {"a grey pixel from blending", 4, {0, 2, 5, 9}, [](std::vector<uint32_t>& words) { words[5] = 0x808080; }},
        {"a coloured pixel", 4, {0, 2, 5, 9}, [](std::vector<uint32_t>& words) { words[0] = 0xFF0000; }},
        {"a line missing", 4, {0, 2, 5, 9}, [](std::vector<uint32_t>& words) { words.pop_back(); }},
        {"no lines asked for", 0, {}, nullptr},
    };
    ASSERT_EQ(lineProbePlanes(sourceLength), lineProbePlanes(16));
    for (const auto& test : cases) {
        for (bool columns : {true, false}) {
            SCOPED_TRACE(testing::Message() << test.name << (columns ? ", columns" : ", rows"));
            std::vector<uint32_t> words = answerKeeping(test.selection, 16, columns);
            if (test.damage) test.damage(words);
            EXPECT_TRUE(keptLinesFromProbe(words, sourceLength, test.targetLength, columns).empty());
        }
    }
}

}  // namespace
