#include "jpeg_test_writer.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include <jpeglib.h>

namespace {

uint8_t sample(uint32_t x, uint32_t y, uint32_t channel, uint32_t width, uint32_t height) {
    // Gradients, stripes and a diagonal edge, different in each channel.
    const uint32_t gradient = (x * 255 / (width > 1 ? width - 1 : 1) + y * 97 / (height > 1 ? height - 1 : 1)) & 255;
    const uint32_t stripes = ((x / 5 + y / 3 + channel) % 4) * 40;
    const uint32_t edge = (x * 3 + channel * 11 > y * 2) ? 60 : 0;
    return uint8_t((gradient + stripes + edge + channel * 70) & 255);
}

struct ReferenceErrors {
    jpeg_error_mgr standard;
    jmp_buf jumpBack;
};

void referenceExit(j_common_ptr info) { longjmp(reinterpret_cast<ReferenceErrors*>(info->err)->jumpBack, 1); }

void referenceQuiet(j_common_ptr) {}

bool readAll(jpeg_decompress_struct& decompress, FILE* file, LibraryDecode& out) {
    jpeg_create_decompress(&decompress);
    jpeg_stdio_src(&decompress, file);
    jpeg_read_header(&decompress, TRUE);
    jpeg_start_decompress(&decompress);
    out.width = decompress.output_width;
    out.height = decompress.output_height;
    out.components = decompress.output_components;
    const size_t rowBytes = size_t(out.width) * size_t(out.components);
    out.samples.resize(rowBytes * out.height);
    while (decompress.output_scanline < decompress.output_height) {
        JSAMPROW row = out.samples.data() + rowBytes * decompress.output_scanline;
        jpeg_read_scanlines(&decompress, &row, 1);
    }
    jpeg_finish_decompress(&decompress);
    out.warnings = int(decompress.err->num_warnings);
    return true;
}

bool guardedRead(ReferenceErrors& errors, jpeg_decompress_struct& decompress, FILE* file, LibraryDecode& out) {
    if (setjmp(errors.jumpBack) != 0) {
        return false;
    }
    return readAll(decompress, file, out);
}

}  // namespace

std::vector<uint8_t> makeJpeg(const JpegPicture& picture) {
    jpeg_compress_struct compress = {};
    jpeg_error_mgr errors;
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compress, &buffer, &size);
    compress.image_width = picture.width;
    compress.image_height = picture.height;
    switch (picture.kind) {
    case JpegKind::grey:
        compress.input_components = 1;
        compress.in_color_space = JCS_GRAYSCALE;
        break;
    case JpegKind::cmyk:
        compress.input_components = 4;
        compress.in_color_space = JCS_CMYK;
        break;
    default:
        compress.input_components = 3;
        compress.in_color_space = JCS_RGB;
        break;
    }
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, picture.quality, TRUE);
    if (picture.kind == JpegKind::colour444 || picture.kind == JpegKind::colour422) {
        compress.comp_info[0].h_samp_factor = picture.kind == JpegKind::colour422 ? 2 : 1;
        compress.comp_info[0].v_samp_factor = 1;
    }
    compress.restart_in_rows = picture.restartRows;
    if (picture.kind == JpegKind::progressive) {
        jpeg_simple_progression(&compress);
    }
    jpeg_start_compress(&compress, TRUE);
    const uint32_t components = uint32_t(compress.input_components);
    std::vector<uint8_t> row(size_t(picture.width) * components);
    while (compress.next_scanline < compress.image_height) {
        const uint32_t y = compress.next_scanline;
        for (uint32_t x = 0; x < picture.width; ++x) {
            for (uint32_t c = 0; c < components; ++c) {
                row[size_t(x) * components + c] = sample(x, y, c, picture.width, picture.height);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&compress, rows, 1);
    }
    jpeg_finish_compress(&compress);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&compress);
    free(buffer);
    return bytes;
}

LibraryDecode decodeWithLibrary(const std::string& path) {
    LibraryDecode out;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return out;
    }
    jpeg_decompress_struct decompress = {};
    ReferenceErrors errors;
    decompress.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = referenceExit;
    errors.standard.output_message = referenceQuiet;
    out.ok = guardedRead(errors, decompress, file, out);
    jpeg_destroy_decompress(&decompress);
    fclose(file);
    return out;
}

std::vector<uint8_t> withFrameSize(std::vector<uint8_t> bytes, uint16_t width, uint16_t height) {
    for (size_t i = 2; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
            bytes[i + 5] = uint8_t(height >> 8);
            bytes[i + 6] = uint8_t(height);
            bytes[i + 7] = uint8_t(width >> 8);
            bytes[i + 8] = uint8_t(width);
            break;
        }
    }
    return bytes;
}

std::vector<uint8_t> pngFileStart() {
    return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I',  'H',  'D',  'R', 0,
            0,    0,   1,   0,   0,    0,    1,    8,    2, 0, 0, 0,  0x90, 0x77, 0x53, 0xDE};
}

std::vector<uint8_t> exifOrientationSegment(uint16_t orientation, bool bigEndian) {
    std::vector<uint8_t> data = {'E', 'x', 'i', 'f', 0, 0};
    auto put16 = [&](uint32_t value) {
        const uint8_t high = uint8_t(value >> 8);
        const uint8_t low = uint8_t(value);
        data.insert(data.end(),
                    bigEndian ? std::initializer_list<uint8_t>{high, low} : std::initializer_list<uint8_t>{low, high});
    };
    auto put32 = [&](uint32_t value) {
        if (bigEndian) {
            put16(value >> 16);
            put16(value & 0xFFFF);
        } else {
            put16(value & 0xFFFF);
            put16(value >> 16);
        }
    };
    data.push_back(bigEndian ? 'M' : 'I');
    data.push_back(bigEndian ? 'M' : 'I');
    put16(42);
    put32(8);  // the directory follows the header
    put16(3);
    put16(0x0100);  // width, a long
    put16(4);
    put32(1);
    put32(640);
    put16(0x0112);  // orientation, a short in the first half of the value field
    put16(3);
    put32(1);
    put16(orientation);
    put16(0);
    put16(0x011A);  // horizontal resolution, a rational behind the directory
    put16(5);
    put32(1);
    put32(8 + 2 + 3 * 12 + 4);
    put32(0);  // no further directory
    put32(72);
    put32(1);
    return data;
}

std::vector<uint8_t> withApp1Segment(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& data) {
    const size_t length = data.size() + 2;
    std::vector<uint8_t> bytes(jpeg.begin(), jpeg.begin() + 2);
    bytes.insert(bytes.end(), {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)});
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.insert(bytes.end(), jpeg.begin() + 2, jpeg.end());
    return bytes;
}
