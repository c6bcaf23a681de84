#include "jpeg_decoder.h"

#include <atomic>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "band_turner.h"
#include "exif_orientation.h"
#include "picture_turn.h"
#include "worker_thread.h"

#if defined(__i386__) || defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace {

struct JpegErrors {
    jpeg_error_mgr standard;  // first, so the library's pointer to it leads back here
    jmp_buf jumpBack;
    const JpegMessages* messages = nullptr;
};

struct JpegJob {
    FILE* file = nullptr;
    jpeg_decompress_struct decompress = {};
    JpegErrors errors = {};
    DecodedImage* image = nullptr;
    uint64_t maxPixelBytes = 0;
    bool outOfMemory = false;
    const std::atomic<bool>* cancel = nullptr;
    jpeg_progress_mgr progress = {};
    bool cancelled = false;
    const uint8_t* exif = nullptr;  // the first EXIF segment's data, in the library's image pool
    size_t exifSize = 0;
    BandTurner turner;  // places a turned picture's bands from buffers in the library's image pool
};

// A 16-bit segment length counts its own two bytes.
constexpr size_t largestSegmentData = 65533;
constexpr size_t exifSignatureSize = 6;

// The library calls this every few rows, and per block row while it reads a multi-scan file:
// a decode that is no longer wanted leaves as a fatal error does, without a message.
void stopWhenCancelled(j_common_ptr info) {
    JpegJob& job = *static_cast<JpegJob*>(info->client_data);
    if (job.cancel->load(std::memory_order_relaxed)) {
        job.cancelled = true;
        longjmp(job.errors.jumpBack, 1);
    }
}

// The next byte of the stream; false only for a source that suspends, which a file never does.
bool nextSourceByte(j_decompress_ptr decompress, uint8_t* byte) {
    jpeg_source_mgr* source = decompress->src;
    while (source->bytes_in_buffer == 0) {
        if (!(*source->fill_input_buffer)(decompress)) return false;
    }
    *byte = *source->next_input_byte++;
    --source->bytes_in_buffer;
    return true;
}

// Reads an APP1 segment in place of the library, which skips it: the first one that holds EXIF
// data is kept in one buffer of the largest segment's size, every other one is skipped, so the
// memory never depends on how many segments a file has.
boolean keepExifSegment(j_decompress_ptr decompress) {
    JpegJob& job = *static_cast<JpegJob*>(decompress->client_data);
    uint8_t high = 0;
    uint8_t low = 0;
    if (!nextSourceByte(decompress, &high) || !nextSourceByte(decompress, &low)) return FALSE;
    const size_t length = size_t(high) << 8 | low;
    size_t remaining = length > 2 ? length - 2 : 0;
    if (job.exif == nullptr && remaining >= exifSignatureSize) {
        uint8_t signature[exifSignatureSize];
        for (uint8_t& byte : signature) {
            if (!nextSourceByte(decompress, &byte)) return FALSE;
        }
        remaining -= exifSignatureSize;
        if (memcmp(signature, "Exif\0\0", exifSignatureSize) == 0) {
            auto* kept = static_cast<uint8_t*>((*decompress->mem->alloc_small)(
                reinterpret_cast<j_common_ptr>(decompress), JPOOL_IMAGE, largestSegmentData));
            memcpy(kept, signature, exifSignatureSize);
            for (size_t i = 0; i < remaining; ++i) {
                if (!nextSourceByte(decompress, &kept[exifSignatureSize + i])) return FALSE;
            }
            job.exif = kept;
            job.exifSize = exifSignatureSize + remaining;
            remaining = 0;
        }
    }
    if (remaining > 0) (*decompress->src->skip_input_data)(decompress, long(remaining));
    return TRUE;
}

// The coefficients the library keeps for a file of several scans, whose every scan adds to every
// block: all blocks of every component, in whole sampling units as the library lays them out.
// Counted from the header in 64 bits; nothing for a file of one scan, decoded row by row.
uint64_t coefficientBytes(jpeg_decompress_struct& decompress) {
    if (!jpeg_has_multiple_scans(&decompress)) return 0;
    const auto roundedUp = [](uint64_t count, uint64_t unit) {
        return unit == 0 ? count : (count + unit - 1) / unit * unit;
    };
    uint64_t total = 0;
    for (int i = 0; i < decompress.num_components; ++i) {
        const jpeg_component_info& component = decompress.comp_info[i];
        const uint64_t blocks = roundedUp(component.width_in_blocks, uint64_t(component.h_samp_factor)) *
                                roundedUp(component.height_in_blocks, uint64_t(component.v_samp_factor));
        total += blocks * DCTSIZE2 * sizeof(JCOEF);
    }
    return total;
}

void exitWithFatalError(j_common_ptr info) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    if (errors->messages->showFatalError != nullptr) {
        errors->messages->showFatalError(errors->messages->context, text);
    }
    longjmp(errors->jumpBack, 1);
}

// The standard emit_message calls this for the first warning only (trace level 0).
void showLibraryMessage(j_common_ptr info) {
    const JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    if (errors->messages->showWarning != nullptr) {
        errors->messages->showWarning(errors->messages->context, text);
    }
}

#if defined(__i386__) || defined(__x86_64__)
// Sixteen pixels (48 bytes) at a time with byte shuffles, on processors that have them; returns
// how many pixels it turned.
__attribute__((target("ssse3"))) uint32_t swapRedAndBlueShuffled(uint8_t* row, uint32_t width) {
    const __m128i firstFromA = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -1);
    const __m128i firstFromB = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1);
    const __m128i secondFromA = _mm_setr_epi8(-1, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i secondFromB = _mm_setr_epi8(0, -1, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, -1, 15);
    const __m128i secondFromC = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1);
    const __m128i thirdFromB = _mm_setr_epi8(14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i thirdFromC = _mm_setr_epi8(-1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
    uint32_t x = 0;
    for (; x + 16 <= width; x += 16, row += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 32));
        const __m128i first = _mm_or_si128(_mm_shuffle_epi8(a, firstFromA), _mm_shuffle_epi8(b, firstFromB));
        const __m128i second =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, secondFromA), _mm_shuffle_epi8(b, secondFromB)),
                         _mm_shuffle_epi8(c, secondFromC));
        const __m128i third = _mm_or_si128(_mm_shuffle_epi8(b, thirdFromB), _mm_shuffle_epi8(c, thirdFromC));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 16), second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 32), third);
    }
    return x;
}
#endif

// Turns a row of red-green-blue samples, read straight into its place, into blue-green-red: the
// first and third byte of each pixel exchanged, with shuffles where the processor has them, then
// eight pixels (three 64-bit words) at a time, then one by one.
void swapRedAndBlue(uint8_t* row, uint32_t width) {
    static_assert(std::endian::native == std::endian::little, "the word masks assume little-endian bytes");
    uint32_t x = 0;
#if defined(__i386__) || defined(__x86_64__)
    static const bool canShuffle = __builtin_cpu_supports("ssse3");
    if (canShuffle) {
        x = swapRedAndBlueShuffled(row, width);
        row += size_t(x) * 3;
    }
#endif
    for (; x + 8 <= width; x += 8, row += 24) {
        uint64_t w0;
        uint64_t w1;
        uint64_t w2;
        memcpy(&w0, row, 8);
        memcpy(&w1, row + 8, 8);
        memcpy(&w2, row + 16, 8);
        const uint64_t o0 = (w0 & 0xFF0000FF0000FF00) | ((w0 >> 16) & 0x00000000FF0000FF) |
                            ((w0 << 16) & 0x0000FF0000FF0000) | ((w1 << 48) & 0x00FF000000000000);
        const uint64_t o1 = (w1 & 0x0000FF0000FF0000) | ((w1 >> 16) & 0x000000FF0000FF00) |
                            ((w1 << 16) & 0x00FF0000FF000000) | ((w0 >> 48) & 0xFF) | ((w2 << 48) & 0xFF00000000000000);
        const uint64_t o2 = (w2 & 0x00FF0000FF0000FF) | ((w2 >> 16) & 0x0000FF0000FF0000) |
                            ((w2 << 16) & 0xFF0000FF00000000) | ((w1 >> 48) & 0x000000000000FF00);
        memcpy(row, &o0, 8);
        memcpy(row + 8, &o1, 8);
        memcpy(row + 16, &o2, 8);
    }
    for (; x < width; ++x, row += 3) {
        const uint8_t red = row[0];
        row[0] = row[2];
        row[2] = red;
    }
}

void expandGrey(const uint8_t* samples, uint32_t width, uint8_t* row) {
    for (uint32_t x = 0; x < width; ++x, row += 3) {
        row[0] = row[1] = row[2] = samples[x];
    }
}

// Stored rows of a turned picture per band: enough that each shown row gets several whole cache
// lines per band, few enough that the two band buffers stay small beside the picture.
uint32_t turnedBandRows(uint32_t width) {
    constexpr uint64_t bandBytes = uint64_t{1} << 21;
    const uint64_t rows = bandBytes / (uint64_t(width) * 3);
    return rows < 16 ? 16 : rows > 64 ? 64 : uint32_t(rows);
}

// A picture that is shown turned: rows are decoded a band at a time into one of two buffers, and
// each band is placed where its pixels show while the next one is decoded into the other buffer.
// Other component counts than 1 and 3 stay black, as upright.
void readTurnedRows(JpegJob& job, uint8_t orientation) {
    jpeg_decompress_struct& decompress = job.decompress;
    DecodedImage& image = *job.image;
    const uint32_t width = decompress.output_width;
    const uint32_t height = decompress.output_height;
    const uint32_t bandRows = turnedBandRows(width);
    const int components = decompress.output_components;
    const auto common = reinterpret_cast<j_common_ptr>(&decompress);
    const auto rowsOf = [&](JDIMENSION rowBytes) {
        return (*decompress.mem->alloc_sarray)(common, JPOOL_IMAGE, rowBytes, bandRows);
    };
    // Grey samples are expanded into the band's pixels before it is handed over, so they need one buffer.
    JSAMPARRAY samples[2] = {rowsOf(width * JDIMENSION(components)), nullptr};
    samples[1] = components == 1 ? samples[0] : rowsOf(width * JDIMENSION(components));
    JSAMPARRAY pixels[2] = {samples[0], samples[1]};
    if (components == 1) {
        pixels[0] = rowsOf(width * 3);
        pixels[1] = rowsOf(width * 3);
    }
    startBandTurner(job.turner, turnPlacement(width, height, orientation, image.rowStride), image.pixels.data(), width,
                    usableProcessorCount());
    for (int buffer = 0; decompress.output_scanline < height; buffer = 1 - buffer) {
        const uint32_t first = decompress.output_scanline;
        const uint32_t wanted = height - first < bandRows ? height - first : bandRows;
        uint32_t count = 0;
        while (count < wanted) {
            const JDIMENSION read = jpeg_read_scanlines(&decompress, samples[buffer] + count, wanted - count);
            if (read == 0) break;  // a stdio source never suspends; this only guards the loop
            count += read;
        }
        if (count == 0) break;
        if (components != 1 && components != 3) continue;
        for (uint32_t i = 0; i < count; ++i) {
            if (components == 3) {
                swapRedAndBlue(samples[buffer][i], width);
            } else {
                expandGrey(samples[buffer][i], width, pixels[buffer][i]);
            }
        }
        turnBand(job.turner, pixels[buffer], first, count);
    }
    finishBandTurner(job.turner);
}

// Every library call. A fatal error leaves from inside through longjmp, so no object here may
// need a destructor; everything lives in the job.
void decodeSteps(JpegJob& job) {
    jpeg_decompress_struct& decompress = job.decompress;
    jpeg_create_decompress(&decompress);
    decompress.client_data = &job;
    if (job.cancel != nullptr) {
        job.progress.progress_monitor = stopWhenCancelled;
        decompress.progress = &job.progress;
    }
    jpeg_set_marker_processor(&decompress, JPEG_APP0 + 1, keepExifSegment);
    jpeg_stdio_src(&decompress, job.file);
    jpeg_read_header(&decompress, TRUE);
    const uint8_t orientation = exifOrientation(job.exif, job.exifSize);
    // The whole memory is judged from the header, before the library sets aside anything large.
    jpeg_calc_output_dimensions(&decompress);
    DecodedImage& image = *job.image;
    uint32_t width = 0;
    uint32_t height = 0;
    turnedSize(decompress.output_width, decompress.output_height, orientation, &width, &height);
    const uint64_t rowStride = (uint64_t(width) * 24 + 31) / 32 * 4;
    const uint64_t pixelBytes = rowStride * height;
    const uint64_t libraryBytes = coefficientBytes(decompress);
    if (libraryBytes > job.maxPixelBytes || pixelBytes > job.maxPixelBytes - libraryBytes ||
        !allocatePictureBytes(image.pixels, pixelBytes, job.maxPixelBytes)) {
        job.outOfMemory = true;
        const JpegMessages& messages = *job.errors.messages;
        if (messages.showOutOfMemory != nullptr) {
            messages.showOutOfMemory(messages.context);
        }
        return;
    }
    jpeg_start_decompress(&decompress);

    image.width = int32_t(width);
    image.height = int32_t(height);
    image.bitsPerPixel = 24;
    image.rowStride = uint32_t(rowStride);
    if (orientation != orientationAsStored) {
        readTurnedRows(job, orientation);
        jpeg_finish_decompress(&decompress);
        return;
    }

    // Colour rows are decoded straight into their bottom-up place (3 x width fits in rowStride);
    // greyscale goes through the library's one-row buffer; other component counts (CMYK, YCCK)
    // are read there and not converted, so their rows stay black.
    const int components = decompress.output_components;
    JSAMPARRAY scanline = (*decompress.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decompress), JPOOL_IMAGE,
                                                          width * JDIMENSION(components), 1);
    while (decompress.output_scanline < height) {
        uint8_t* row = image.pixels.data() + size_t(height - 1 - decompress.output_scanline) * size_t(rowStride);
        JSAMPROW target = components == 3 ? row : scanline[0];
        if (jpeg_read_scanlines(&decompress, &target, 1) != 1) {
            break;  // a stdio source never suspends; this only guards the loop
        }
        if (components == 3) {
            swapRedAndBlue(row, width);
        } else if (components == 1) {
            expandGrey(scanline[0], width, row);
        }
    }
    jpeg_finish_decompress(&decompress);
}

bool decodeGuarded(JpegJob& job) {
    if (setjmp(job.errors.jumpBack) != 0) {
        return false;
    }
    decodeSteps(job);
    return true;
}

}  // namespace

JpegResult decodeJpegStream(FILE* file, DecodedImage& image, const JpegMessages& messages, uint64_t maxPixelBytes,
                            const std::atomic<bool>* cancel) {
    image.pixels.clear();
    image.pixels.shrink_to_fit();
    JpegJob job;
    job.file = file;
    job.decompress.err = jpeg_std_error(&job.errors.standard);
    job.errors.standard.error_exit = exitWithFatalError;
    job.errors.standard.output_message = showLibraryMessage;
    job.errors.messages = &messages;
    job.image = &image;
    job.maxPixelBytes = maxPixelBytes;
    job.cancel = cancel;

    const bool finished = decodeGuarded(job);
    // A decode that left early may have left a band with the turner; its buffer goes with the library's pool.
    finishBandTurner(job.turner);
    jpeg_destroy_decompress(&job.decompress);
    if (!finished || job.outOfMemory) {
        image.pixels.clear();
        image.pixels.shrink_to_fit();
        if (job.cancelled) return JpegResult::cancelled;
        return finished ? JpegResult::outOfMemory : JpegResult::fatalError;
    }
    return JpegResult::decoded;
}

JpegResult decodeJpegFile(const char* path, DecodedImage& image, const JpegMessages& messages, uint64_t maxPixelBytes) {
    image.pixels.clear();
    image.pixels.shrink_to_fit();
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        return JpegResult::cannotOpen;
    }
    const JpegResult result = decodeJpegStream(file, image, messages, maxPixelBytes);
    fclose(file);
    return result;
}
