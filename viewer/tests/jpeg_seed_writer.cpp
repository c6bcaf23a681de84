// Writes the larger JPEG seeds of the fuzz corpus with the tests' own JPEG writer:
//   jpeg_seed_writer FOLDER
// Pictures of a few KiB, so that the fuzzer starts from inputs with many blocks and markers.
//   jpeg_seed_writer --exif FOLDER
// The EXIF orientation seeds: every orientation in both byte orders.
#include <cstdio>
#include <cstring>
#include <string>

#include "jpeg_test_writer.h"

namespace {

bool writeSeed(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file) std::fclose(file);
    if (!written) {
        std::fprintf(stderr, "jpeg_seed_writer: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s %zu bytes\n", path.c_str(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--exif") == 0) {
        for (bool bigEndian : {false, true}) {
            for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
                const std::string name =
                    std::string(bigEndian ? "big_endian_" : "little_endian_") + std::to_string(orientation) + ".bin";
                if (!writeSeed(std::string(argv[2]) + "/" + name, exifOrientationSegment(orientation, bigEndian))) {
                    return 1;
                }
            }
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: jpeg_seed_writer [--exif] FOLDER\n");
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
        if (!writeSeed(std::string(argv[1]) + "/" + seed.name, makeJpeg(seed.picture))) return 1;
    }
    return 0;
}
