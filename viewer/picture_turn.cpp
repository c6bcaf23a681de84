#include "picture_turn.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "exif_orientation.h"

#if defined(__i386__) || defined(__x86_64__)
#include <tmmintrin.h>
#endif

void turnedSize(uint32_t width, uint32_t height, uint8_t orientation, uint32_t* shownWidth, uint32_t* shownHeight) {
    const bool swapped = orientationSwapsSides(orientation);
    *shownWidth = swapped ? height : width;
    *shownHeight = swapped ? width : height;
}

TurnPlacement turnPlacement(uint32_t width, uint32_t height, uint8_t orientation, uint32_t shownRowStride) {
    const int64_t stride = shownRowStride;
    const int64_t lastColumn = int64_t(width) - 1;  // stored
    const int64_t lastRow = int64_t(height) - 1;
    // Shown pixel (x, y), y from the top, lies at (shownHeight - 1 - y) * stride + 3 * x.
    switch (orientation) {
    case 2: return {lastRow * stride + 3 * lastColumn, -3, -stride};
    case 3: return {3 * lastColumn, -3, stride};
    case 4: return {0, 3, stride};
    case 5: return {lastColumn * stride, -stride, 3};
    case 6: return {lastColumn * stride + 3 * lastRow, -stride, -3};
    case 7: return {3 * lastRow, stride, -3};
    case 8: return {0, stride, 3};
    default: return {lastRow * stride, 3, -stride};
    }
}

namespace {

void copyPixel(uint8_t* to, const uint8_t* from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// Three neighbouring shown pixels' worth of bytes from four stored pixels (blue-green-red each):
// packed into three words so that a quarter turn stores whole words.
struct FourPixels {
    uint32_t words[3];
};

// A stored pixel as the low three bytes of a word; reading a whole word is quicker, and allowed
// where a next pixel follows in the stored row.
template <bool nextPixelFollows>
uint32_t pixelAt(const uint8_t* from) {
    uint32_t value = 0;
    std::memcpy(&value, from, nextPixelFollows ? 4 : 3);
    return value & 0xFFFFFF;
}

FourPixels packFour(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    static_assert(std::endian::native == std::endian::little, "the packing assumes little-endian bytes");
    return {{a | b << 24, b >> 8 | c << 16, c >> 16 | d << 8}};
}

#if defined(__i386__) || defined(__x86_64__)
// Four stored rows by four columns at a time with byte shuffles, on processors that have them: each
// row's four pixels are widened to words, the 4 x 4 words transposed, and each column's four pixels
// packed back into the 12 bytes of its shown row. Stops before a column whose 16-byte read would
// pass the stored row's end; returns the first column not placed. With `spill`, each column is
// written as 16 bytes, of which the last 4 belong to the next four rows, placed after these.
__attribute__((target("ssse3"))) uint32_t placeFourByFourShuffled(const uint8_t* const rows[4], uint8_t* to,
                                                                  ptrdiff_t columnStep, uint32_t fromColumn,
                                                                  uint32_t toColumn, uint32_t width, bool spill) {
    const __m128i widen = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i narrow = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    uint32_t x = fromColumn;
    for (; x + 4 <= toColumn && x + 6 <= width; x += 4, to += 4 * columnStep) {
        const size_t at = size_t(x) * 3;
        __m128i r[4];
        for (int k = 0; k < 4; ++k) {
            r[k] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + at)), widen);
        }
        const __m128i low01 = _mm_unpacklo_epi32(r[0], r[1]);
        const __m128i low23 = _mm_unpacklo_epi32(r[2], r[3]);
        const __m128i high01 = _mm_unpackhi_epi32(r[0], r[1]);
        const __m128i high23 = _mm_unpackhi_epi32(r[2], r[3]);
        const __m128i columns[4] = {_mm_unpacklo_epi64(low01, low23), _mm_unpackhi_epi64(low01, low23),
                                    _mm_unpacklo_epi64(high01, high23), _mm_unpackhi_epi64(high01, high23)};
        for (int j = 0; j < 4; ++j) {
            const __m128i packed = _mm_shuffle_epi8(columns[j], narrow);
            uint8_t* column = to + j * columnStep;
            if (spill) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(column), packed);
            } else {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(column), packed);
                const uint32_t last = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(packed, 8)));
                std::memcpy(column + 8, &last, 4);
            }
        }
    }
    return x;
}
#endif

// Quarter turns: each stored column is one shown row, and the band's rows give `count`
// neighbouring pixels of it. Columns go in tiles, so the tile's shown rows stay in the cache
// while the band's rows are read across; four rows at a time become three stored words.
void placeStoredColumns(const TurnPlacement& placement, uint8_t* first, const uint8_t* const* rows, uint32_t count,
                        uint32_t width) {
    constexpr uint32_t tileColumns = 64;
    const ptrdiff_t columnStep = ptrdiff_t(placement.columnStep);
    const bool rising = placement.rowStep > 0;
    // The band row whose pixel comes i-th in rising address order of a shown row.
    const auto bandRowAt = [&](uint32_t i) { return rows[rising ? i : count - 1 - i]; };
    uint8_t* const lowest = rising ? first : first - ptrdiff_t(count - 1) * 3;
    const auto placeFour = [&](uint32_t i, uint32_t fromColumn, uint32_t toColumn, auto nextPixelFollows) {
        constexpr bool whole = decltype(nextPixelFollows)::value;
        const uint8_t* r0 = bandRowAt(i);
        const uint8_t* r1 = bandRowAt(i + 1);
        const uint8_t* r2 = bandRowAt(i + 2);
        const uint8_t* r3 = bandRowAt(i + 3);
        uint8_t* to = lowest + ptrdiff_t(fromColumn) * columnStep + ptrdiff_t(i) * 3;
        for (uint32_t x = fromColumn; x < toColumn; ++x, to += columnStep) {
            const size_t at = size_t(x) * 3;
            const FourPixels four = packFour(pixelAt<whole>(r0 + at), pixelAt<whole>(r1 + at), pixelAt<whole>(r2 + at),
                                             pixelAt<whole>(r3 + at));
            std::memcpy(to, four.words, 12);
        }
    };
    for (uint32_t tileStart = 0; tileStart < width; tileStart += tileColumns) {
        const uint32_t tileEnd = width - tileStart < tileColumns ? width : tileStart + tileColumns;
        const uint32_t wholeWordEnd = tileEnd == width ? width - 1 : tileEnd;  // the last column has no next pixel
        uint32_t i = 0;
        for (; i + 4 <= count; i += 4) {
            uint32_t shuffledEnd = tileStart;
#if defined(__i386__) || defined(__x86_64__)
            static const bool canShuffle = __builtin_cpu_supports("ssse3");
            if (canShuffle) {
                const uint8_t* const four[4] = {bandRowAt(i), bandRowAt(i + 1), bandRowAt(i + 2), bandRowAt(i + 3)};
                // The next four rows overwrite a spill only when they are placed four at a time too.
                shuffledEnd =
                    placeFourByFourShuffled(four, lowest + ptrdiff_t(tileStart) * columnStep + ptrdiff_t(i) * 3,
                                            columnStep, tileStart, tileEnd, width, i + 8 <= count);
            }
#endif
            placeFour(i, shuffledEnd, wholeWordEnd, std::true_type{});
            placeFour(i, shuffledEnd > wholeWordEnd ? shuffledEnd : wholeWordEnd, tileEnd, std::false_type{});
        }
        for (; i < count; ++i) {
            const uint8_t* row = bandRowAt(i);
            uint8_t* to = lowest + ptrdiff_t(tileStart) * columnStep + ptrdiff_t(i) * 3;
            for (uint32_t x = tileStart; x < tileEnd; ++x, to += columnStep) {
                copyPixel(to, row + size_t(x) * 3);
            }
        }
    }
}

}  // namespace

void placeStoredRows(const TurnPlacement& placement, uint8_t* block, const uint8_t* const* rows, uint32_t firstRow,
                     uint32_t count, uint32_t width) {
    if (count == 0) return;
    const int64_t firstOffset = placement.origin + int64_t(firstRow) * placement.rowStep;
    if (placement.columnStep == 3 || placement.columnStep == -3) {
        // Each stored row is one shown row, forward or backward.
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t* to = block + (firstOffset + int64_t(i) * placement.rowStep);
            const uint8_t* from = rows[i];
            if (placement.columnStep == 3) {
                std::memcpy(to, from, size_t(width) * 3);
                continue;
            }
            // Backward: written from the row's lowest address up, four bytes at a time where the
            // next pixel's write follows and the read stays inside the stored row.
            uint8_t* lowest = to - int64_t(width - 1) * 3;
            for (uint32_t j = 0; j < width; ++j) {
                const uint8_t* pixel = from + size_t(width - 1 - j) * 3;
                if (j > 0 && j + 1 < width) {
                    std::memcpy(lowest + size_t(j) * 3, pixel, 4);
                } else {
                    copyPixel(lowest + size_t(j) * 3, pixel);
                }
            }
        }
        return;
    }
    placeStoredColumns(placement, block + firstOffset, rows, count, width);
}
