// libFuzzer target for the GIF decoder: any bytes, read through a stream as a file would be.
// Besides crashes, hangs and leaks it catches any disagreement with the plain decoder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gif_decoder.h"
#include "gif_plain_decoder.h"

namespace {

bool samePicture(const DecodedImage& a, const DecodedImage& b) {
    return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel &&
           a.rowStride == b.rowStride && a.pixels == b.pixels && memcmp(a.palette, b.palette, sizeof a.palette) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) {
        return 0;
    }
    // A small limit keeps every run quick; larger pictures take the same path as a failed allocation.
    const uint64_t limit = uint64_t{16} << 20;
    DecodedImage image;
    const int32_t result = decodeGifStream(file, image, limit);
    rewind(file);
    DecodedImage plain;
    const int32_t plainResult = decodeGifPlainly(file, plain, limit);
    fclose(file);
    if (result != plainResult || (result == gifDecoded && !samePicture(image, plain))) {
        fprintf(stderr, "decoders disagree: %d against %d\n", result, plainResult);
        abort();
    }
    return 0;
}
