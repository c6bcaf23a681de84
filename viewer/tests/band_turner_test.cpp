#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "band_turner.h"
#include "exif_orientation.h"
#include "picture_turn.h"

namespace {

// Stored pixel (x, y): neighbours and the rows of neighbouring bands differ.
uint8_t storedByte(uint32_t x, uint32_t y, uint32_t channel) { return uint8_t(x * 7 + y * 31 + channel * 101 + 1); }

std::vector<uint8_t> shownBlock(uint32_t width, uint32_t height, uint8_t orientation, uint32_t* stride) {
    uint32_t shownWidth = 0;
    uint32_t shownHeight = 0;
    turnedSize(width, height, orientation, &shownWidth, &shownHeight);
    *stride = (shownWidth * 3 + 3) / 4 * 4;
    return std::vector<uint8_t>(size_t(*stride) * shownHeight, 0);
}

// Bands go through two buffers in turn, each filled again as soon as turnBand gives it back, as the
// decoder does: a band placed after its buffer was refilled shows another band's pixels.
TEST(BandTurner, PlacesEveryBandAsAllRowsPlacedAtOnce) {
    struct Case {
        const char* name;
        uint32_t width;
        uint32_t height;
        uint32_t bandRows;
    };
    const Case cases[] = {
        {"one band", 5, 3, 16},
        {"height a multiple of the band", 9, 32, 8},
        {"a short last band", 13, 37, 16},
        {"bands of one row", 7, 5, 1},
        {"one column", 1, 21, 4},
        {"columns beyond two tiles of 64", 131, 11, 4},
        // Four by four with shuffles up to the sixth column from the end; in a band of 13 rows the
        // four from rows 0 and 4 write 16 bytes, the last 4 of them overwritten by the next four
        // rows, the four from row 8 write 12, and row 12 goes alone.
        {"shuffled blocks and the columns after them", 70, 29, 13},
        {"six columns: one shuffled block", 6, 9, 9},
    };
    for (const Case& c : cases) {
        for (uint8_t orientation = 1; orientation <= 8; ++orientation) {
            for (unsigned processors : {1u, 4u}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << ", orientation " << int(orientation) << ", " << processors << " processors");
                std::vector<std::vector<uint8_t>> stored(c.height, std::vector<uint8_t>(size_t(c.width) * 3));
                std::vector<const uint8_t*> all;
                for (uint32_t y = 0; y < c.height; ++y) {
                    for (uint32_t x = 0; x < c.width; ++x) {
                        for (uint32_t channel = 0; channel < 3; ++channel) {
                            stored[y][3 * x + channel] = storedByte(x, y, channel);
                        }
                    }
                    all.push_back(stored[y].data());
                }
                uint32_t stride = 0;
                std::vector<uint8_t> expected = shownBlock(c.width, c.height, orientation, &stride);
                const TurnPlacement placement = turnPlacement(c.width, c.height, orientation, stride);
                placeStoredRows(placement, expected.data(), all.data(), 0, c.height, c.width);

                std::vector<uint8_t> shown(expected.size(), 0);
                BandTurner turner;
                EXPECT_EQ(startBandTurner(turner, placement, shown.data(), c.width, processors), processors > 1);
                std::vector<std::vector<uint8_t>> buffers[2];
                std::vector<const uint8_t*> pointers[2];
                for (int b = 0; b < 2; ++b) {
                    buffers[b].assign(c.bandRows, std::vector<uint8_t>(size_t(c.width) * 3));
                    for (auto& row : buffers[b]) pointers[b].push_back(row.data());
                }
                int buffer = 0;
                for (uint32_t first = 0; first < c.height; first += c.bandRows, buffer = 1 - buffer) {
                    const uint32_t count = c.height - first < c.bandRows ? c.height - first : c.bandRows;
                    for (uint32_t i = 0; i < count; ++i) {
                        std::copy(stored[first + i].begin(), stored[first + i].end(), buffers[buffer][i].begin());
                    }
                    turnBand(turner, pointers[buffer].data(), first, count);
                }
                finishBandTurner(turner);
                EXPECT_TRUE(shown == expected);
                finishBandTurner(turner);  // a second time does nothing
                EXPECT_TRUE(shown == expected);
            }
        }
    }
}

TEST(BandTurner, FinishingOneNeverStartedDoesNothing) {
    BandTurner turner;
    finishBandTurner(turner);
    EXPECT_EQ(turner.thread, nullptr);
}

}  // namespace
