// Decoding speed of the viewer's GIF decoder against giflib's DGifSlurp, and of its JPEG loading
// (decode and conversion) against the bare libjpeg scanline loop. Each line ends in ratio=R:
// our throughput divided by the peer's, on the same file in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#ifdef VIEWER_BENCH_GIFLIB
#include <gif_lib.h>
#endif

#include "gif_decoder.h"
#include "gif_test_writer.h"
#include "jpeg_decoder.h"
#include "jpeg_test_writer.h"

namespace {

double timeOnce(const std::function<bool()>& work) {
    const auto start = std::chrono::steady_clock::now();
    if (!work()) {
        fprintf(stderr, "a decode failed\n");
        exit(1);
    }
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return spent.count();
}

struct Times {
    double ours = 1e30;
    double peer = 1e30;
};

// Alternates the two so that both meet the same machine load; keeps the best of each.
Times bestOfRounds(int rounds, const std::function<bool()>& ours, const std::function<bool()>& peer) {
    Times best;
    for (int i = 0; i < rounds; ++i) {
        best.ours = std::min(best.ours, timeOnce(ours));
        best.peer = std::min(best.peer, timeOnce(peer));
    }
    return best;
}

void report(const char* what, const char* ours, double ourMs, const char* peer, double peerMs) {
    printf("%s: %s %.1f ms, %s %.1f ms, ratio=%.2f\n", what, ours, ourMs, peer, peerMs, peerMs / ourMs);
    fflush(stdout);
}

#ifdef VIEWER_BENCH_GIFLIB
bool giflibSlurp(const std::string& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        return false;
    }
    const bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
    DGifCloseFile(gif, &error);
    return ok;
}

void benchGif(bool interlaced) {
    const std::string path = writeTestFile(interlaced ? "bench-interlaced.gif" : "bench.gif",
                                           makeGif(singlePictureGif(4000, 3000, 256, 77, interlaced)));
    const Times times = bestOfRounds(
        7,
        [&] {
            DecodedImage decoded;  // a new picture each time, as the viewer makes one
            return decodeGifFile(path.c_str(), decoded) == gifDecoded;
        },
        [&] { return giflibSlurp(path); });
    report(interlaced ? "GIF 4000x3000 256 colours interlaced" : "GIF 4000x3000 256 colours", "decodeGif", times.ours,
           "giflib DGifSlurp", times.peer);
    std::remove(path.c_str());
}
#endif

// The plain library loop: every scanline straight into a whole-picture buffer.
bool bareScanlineLoop(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    jpeg_decompress_struct decompress = {};
    jpeg_error_mgr errors;
    decompress.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decompress);
    jpeg_stdio_src(&decompress, file);
    jpeg_read_header(&decompress, TRUE);
    jpeg_start_decompress(&decompress);
    const size_t rowBytes = size_t(decompress.output_width) * size_t(decompress.output_components);
    auto* picture = static_cast<uint8_t*>(malloc(rowBytes * decompress.output_height));
    while (decompress.output_scanline < decompress.output_height) {
        JSAMPROW row = picture + rowBytes * decompress.output_scanline;
        jpeg_read_scanlines(&decompress, &row, 1);
    }
    jpeg_finish_decompress(&decompress);
    jpeg_destroy_decompress(&decompress);
    fclose(file);
    const bool ok = picture != nullptr && picture[0] + 1 > 0;
    free(picture);
    return ok;
}

void benchJpeg() {
    const std::string path = writeTestFile("bench.jpg", makeJpeg({6000, 4000, JpegKind::colour420, 90}));
    JpegMessages quiet;
    const Times times = bestOfRounds(
        5,
        [&] {
            DecodedImage decoded;
            return decodeJpegFile(path.c_str(), decoded, quiet) == JpegResult::decoded;
        },
        [&] { return bareScanlineLoop(path); });
    report("JPEG 6000x4000 4:2:0", "loadJpeg decode and conversion", times.ours, "bare libjpeg scanline loop",
           times.peer);
    std::remove(path.c_str());
}

}  // namespace

int main() {
#ifdef VIEWER_BENCH_GIFLIB
    benchGif(false);
    benchGif(true);
#else
    printf("GIF comparison: giflib is not available in this build\n");
#endif
    benchJpeg();
    return 0;
}
