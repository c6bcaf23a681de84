#include "jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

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
};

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

// Turns a row of red-green-blue samples, read straight into its place, into blue-green-red.
void swapRedAndBlue(uint8_t* row, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x, row += 3) {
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

// Every library call. A fatal error leaves from inside through longjmp, so no object here may
// need a destructor; everything lives in the job.
void decodeSteps(JpegJob& job) {
    jpeg_decompress_struct& decompress = job.decompress;
    jpeg_create_decompress(&decompress);
    jpeg_stdio_src(&decompress, job.file);
    jpeg_read_header(&decompress, TRUE);
    jpeg_start_decompress(&decompress);

    DecodedImage& image = *job.image;
    const uint32_t width = decompress.output_width;
    const uint32_t height = decompress.output_height;
    const uint64_t rowStride = (uint64_t(width) * 24 + 31) / 32 * 4;
    if (!allocatePictureBytes(image.pixels, rowStride * height, job.maxPixelBytes)) {
        job.outOfMemory = true;
        return;
    }
    image.width = int32_t(width);
    image.height = int32_t(height);
    image.bitsPerPixel = 24;
    image.rowStride = uint32_t(rowStride);

    // Colour rows are decoded straight into their bottom-up place (3 x width fits in rowStride);
    // greyscale goes through the library's one-row buffer; other component counts (CMYK, YCCK)
    // are read there and not converted, so their rows stay black.
    const int components = decompress.output_components;
    JSAMPARRAY scanline = (*decompress.mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(&decompress), JPOOL_IMAGE, width * JDIMENSION(components), 1);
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

JpegResult decodeJpegFile(const char* path, DecodedImage& image, const JpegMessages& messages,
                          uint64_t maxPixelBytes) {
    image.pixels.clear();
    image.pixels.shrink_to_fit();
    JpegJob job;
    job.file = fopen(path, "rb");
    if (job.file == nullptr) {
        return JpegResult::cannotOpen;
    }
    job.decompress.err = jpeg_std_error(&job.errors.standard);
    job.errors.standard.error_exit = exitWithFatalError;
    job.errors.standard.output_message = showLibraryMessage;
    job.errors.messages = &messages;
    job.image = &image;
    job.maxPixelBytes = maxPixelBytes;

    const bool finished = decodeGuarded(job);
    jpeg_destroy_decompress(&job.decompress);
    fclose(job.file);
    if (!finished || job.outOfMemory) {
        image.pixels.clear();
        image.pixels.shrink_to_fit();
        return finished ? JpegResult::outOfMemory : JpegResult::fatalError;
    }
    return JpegResult::decoded;
}
