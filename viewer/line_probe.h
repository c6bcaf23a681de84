#pragma once
#include <cstdint>
#include <vector>

// Measures which lines a stretch keeps. Each source line carries its own index as black and white
// bit planes, one pixel per bit, which come through every true-colour depth (15 and 16 bits
// included); the stretched pattern, read back, names the source line of each target line.
// Patterns and answers are 32-bit words (0x00RRGGBB) in the order of a bottom-up DIB: along the
// columns `length` wide and one row per bit plane, along the rows one column per bit plane and
// `length` high.

// Bit planes needed to write every index of `sourceLength` lines (at least one).
int lineProbePlanes(int sourceLength);

// The pattern of `sourceLength` lines, ready to be stretched along one axis.
std::vector<uint32_t> lineProbePattern(int sourceLength, bool columns);

// The source line each of the `targetLength` stretched lines shows. Empty unless every pixel is
// plainly black or white and the answer is a clean selection of lines: each inside the source,
// none before the one ahead of it (a mirrored, blended or dithered stretch is no such answer).
std::vector<int32_t> keptLinesFromProbe(const std::vector<uint32_t>& words, int sourceLength, int targetLength,
                                        bool columns);
