// Writes the larger JPEG seeds of the fuzz corpus with the tests' own JPEG writer:
//   jpeg_seed_writer FOLDER
// Pictures of a few KiB, so that the fuzzer starts from inputs with many blocks and markers.
#include <cstdio>
#include <string>

#include "jpeg_test_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: jpeg_seed_writer FOLDER\n");
        return 2;
    }
    const struct {
        const char* name;
        JpegPicture picture;
    } seeds[] = {
        {"progressive_64x48.jpg", {64, 48, JpegKind::progressive, 85}},
        {"restarts_64x48.jpg", {64, 48, JpegKind::colour420, 80, 1}},
        {"colour422_56x40.jpg", {56, 40, JpegKind::colour422, 85}},
        {"colour444_40x32.jpg", {40, 32, JpegKind::colour444, 85}},
        {"grey_80x64.jpg", {80, 64, JpegKind::grey, 85}},
        {"cmyk_32x32.jpg", {32, 32, JpegKind::cmyk, 85}},
    };
    for (const auto& seed : seeds) {
        const std::vector<uint8_t> bytes = makeJpeg(seed.picture);
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        FILE* file = std::fopen(path.c_str(), "wb");
        const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file) std::fclose(file);
        if (!written) {
            std::fprintf(stderr, "jpeg_seed_writer: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s %zu bytes\n", path.c_str(), bytes.size());
    }
    return 0;
}
