#pragma once
// What the viewer should show for a test picture, as screen pixels for the end-to-end tests.
#include "e2e_driver.h"
#include "gif_test_writer.h"
#include "jpeg_test_writer.h"

inline e2e::Capture gifCapture(const GifImage& image, const std::vector<PaletteColor>& palette) {
    e2e::Capture capture;
    capture.width = image.width;
    capture.height = image.height;
    for (uint8_t index : image.indices) {
        const PaletteColor colour = palette[index];
        capture.pixels.push_back(e2e::rgb(colour.red, colour.green, colour.blue));
    }
    return capture;
}

// The library's own decode: colour or grey samples.
inline e2e::Capture jpegCapture(const LibraryDecode& decode) {
    e2e::Capture capture;
    capture.width = int(decode.width);
    capture.height = int(decode.height);
    for (size_t i = 0; i < size_t(decode.width) * decode.height; ++i) {
        const uint8_t* sample = decode.samples.data() + i * size_t(decode.components);
        capture.pixels.push_back(decode.components == 3 ? e2e::rgb(sample[0], sample[1], sample[2])
                                                        : e2e::rgb(sample[0], sample[0], sample[0]));
    }
    return capture;
}
