// libFuzzer target for the GIF decoder: any bytes, read through a stream as a file would be.
#include <cstdint>
#include <cstdio>

#include "gif_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) {
        return 0;
    }
    DecodedImage image;
    // A small limit keeps every run quick; larger pictures take the same path as a failed allocation.
    decodeGifStream(file, image, uint64_t{16} << 20);
    fclose(file);
    return 0;
}
