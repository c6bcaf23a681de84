// libFuzzer target for the JPEG loader: any bytes read through a stream as the program reads a
// file, through our error manager, the size checks and the row writing. Besides crashes, hangs
// and leaks it checks that every result is reported the way the loader promises.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_checks.h"
#include "jpeg_decoder.h"

namespace {

struct Reports {
    int fatal = 0;
    int warnings = 0;
    int outOfMemory = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The library's own working memory (a progressive picture keeps all its coefficients) is
    // capped as the small pixel limit below caps ours: beyond it the library fails as it would
    // when memory runs out, instead of the fuzzer's allocation limit firing.
    setenv("JPEGMEM", "256M", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) return 0;
    Reports reports;
    JpegMessages messages;
    messages.context = &reports;
    messages.showFatalError = [](void* context, const char* text) {
        require(text != nullptr && text[0] != '\0', "a fatal error without text");
        ++static_cast<Reports*>(context)->fatal;
    };
    messages.showWarning = [](void* context, const char*) { ++static_cast<Reports*>(context)->warnings; };
    messages.showOutOfMemory = [](void* context) { ++static_cast<Reports*>(context)->outOfMemory; };
    DecodedImage image;
    const uint64_t limit = uint64_t{16} << 20;
    const JpegResult result = decodeJpegStream(file, image, messages, limit);
    fclose(file);

    require(reports.warnings <= 1, "more than one warning shown");
    require(reports.fatal == (result == JpegResult::fatalError ? 1 : 0), "fatal error box and result disagree");
    require(reports.outOfMemory == (result == JpegResult::outOfMemory ? 1 : 0),
            "out-of-memory box and result disagree");
    require(result != JpegResult::cannotOpen, "an open stream reported as unopenable");
    if (result != JpegResult::decoded) {
        require(image.pixels.empty(), "pixels kept after a failure");
        return 0;
    }
    require(hasConsistentLayout(image) && image.bitsPerPixel == 24, "decoded picture does not hold together");
    require(image.rowStride == (uint64_t(image.width) * 24 + 31) / 32 * 4, "row length is not the 24-bit stride");
    require(image.pixels.size() == uint64_t(image.rowStride) * uint64_t(image.height), "pixel block of another size");
    require(image.pixels.size() <= limit, "pixel block above the limit");
    return 0;
}
