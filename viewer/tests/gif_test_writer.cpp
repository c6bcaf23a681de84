#include "gif_test_writer.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace {

// Finds (prefix code, pixel) strings without clearing a big table on every clear code:
// an entry only counts when its generation is the current one.
struct LzwDictionary {
    std::vector<uint16_t> code = std::vector<uint16_t>(4096 * 256);
    std::vector<uint32_t> generation = std::vector<uint32_t>(4096 * 256);
    uint32_t current = 1;
};

// The decoder's view of the code width, kept in step with every code written.
struct CodeWidth {
    uint32_t clearCode = 0;
    uint32_t next = 0;
    uint32_t size = 0;
    bool hasPrevious = false;
};

void resetWidth(CodeWidth& width, uint32_t minCodeSize) {
    width.clearCode = 1u << minCodeSize;
    width.next = width.clearCode + 2;
    width.size = minCodeSize + 1;
    width.hasPrevious = false;
}

void emit(std::vector<GifCode>& codes, CodeWidth& width, uint32_t value, uint32_t minCodeSize) {
    codes.push_back(GifCode{value, width.size});
    if (value == width.clearCode) {
        resetWidth(width, minCodeSize);
        return;
    }
    if (width.hasPrevious && width.next < 4096) {
        ++width.next;
        if (width.next >= (1u << width.size) && width.size < 12) {
            ++width.size;
        }
    }
    width.hasPrevious = true;
}

long processId() {
#ifdef _WIN32
    return long(_getpid());
#else
    return long(getpid());
#endif
}

uint32_t tableSizeBits(size_t entries) {
    uint32_t bits = 0;
    while ((size_t{2} << bits) < entries) {
        ++bits;
    }
    return bits;
}

}  // namespace

std::vector<GifCode> encodeLzw(const std::vector<uint8_t>& pixels, uint32_t minCodeSize, LzwOptions options) {
    const uint32_t clearCode = 1u << minCodeSize;
    const uint32_t endCode = clearCode + 1;
    std::vector<GifCode> codes;
    CodeWidth width;
    resetWidth(width, minCodeSize);
    auto dictionary = std::make_unique<LzwDictionary>();
    uint32_t next = clearCode + 2;
    if (options.clearFirst) {
        emit(codes, width, clearCode, minCodeSize);
    }
    if (pixels.empty()) {
        emit(codes, width, endCode, minCodeSize);
        return codes;
    }
    uint32_t string = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        const uint32_t pixel = pixels[i];
        const size_t slot = size_t(string) * 256 + pixel;
        if (dictionary->generation[slot] == dictionary->current) {
            string = dictionary->code[slot];
            continue;
        }
        emit(codes, width, string, minCodeSize);
        if (next < 4096) {
            dictionary->code[slot] = uint16_t(next++);
            dictionary->generation[slot] = dictionary->current;
        } else if (options.clearWhenFull) {
            emit(codes, width, clearCode, minCodeSize);
            ++dictionary->current;
            next = clearCode + 2;
        }
        string = pixel;
    }
    emit(codes, width, string, minCodeSize);
    emit(codes, width, endCode, minCodeSize);
    return codes;
}

std::vector<uint8_t> packCodes(const std::vector<GifCode>& codes) {
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    uint32_t count = 0;
    for (const GifCode& code : codes) {
        bits |= code.value << count;
        count += code.size;
        while (count >= 8) {
            bytes.push_back(uint8_t(bits));
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0) {
        bytes.push_back(uint8_t(bits));
    }
    return bytes;
}

void appendSubBlocks(std::vector<uint8_t>& out, const std::vector<uint8_t>& data, size_t blockSize) {
    for (size_t at = 0; at < data.size(); at += blockSize) {
        const size_t size = std::min(blockSize, data.size() - at);
        out.push_back(uint8_t(size));
        out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + size));
    }
    out.push_back(0);
}

std::vector<uint8_t> interlacedOrder(const std::vector<uint8_t>& indices, uint32_t width, uint32_t height) {
    static const uint32_t start[4] = {0, 4, 2, 1};
    static const uint32_t step[4] = {8, 8, 4, 2};
    std::vector<uint8_t> out;
    for (int pass = 0; pass < 4; ++pass) {
        for (uint32_t y = start[pass]; y < height; y += step[pass]) {
            out.insert(out.end(), indices.begin() + long(y * width), indices.begin() + long((y + 1) * width));
        }
    }
    return out;
}

void appendColourTable(std::vector<uint8_t>& out, const std::vector<PaletteColor>& table) {
    for (const PaletteColor& colour : table) {
        out.push_back(colour.red);
        out.push_back(colour.green);
        out.push_back(colour.blue);
    }
}

std::vector<uint8_t> gifHeader(const GifFile& file) {
    std::vector<uint8_t> out = {'G', 'I', 'F'};
    for (char letter : file.version) {
        out.push_back(uint8_t(letter));
    }
    out.push_back(uint8_t(file.screenWidth));
    out.push_back(uint8_t(file.screenWidth >> 8));
    out.push_back(uint8_t(file.screenHeight));
    out.push_back(uint8_t(file.screenHeight >> 8));
    const uint8_t flags = file.globalTable.empty() ? 0 : uint8_t(0x80 | tableSizeBits(file.globalTable.size()));
    out.push_back(flags);
    out.push_back(0);  // background colour
    out.push_back(0);  // aspect
    appendColourTable(out, file.globalTable);
    return out;
}

void appendImageStart(std::vector<uint8_t>& out, const GifImage& image) {
    out.push_back(0x2C);
    for (uint16_t value : {image.left, image.top, image.width, image.height}) {
        out.push_back(uint8_t(value));
        out.push_back(uint8_t(value >> 8));
    }
    uint8_t flags = image.interlaced ? 0x40 : 0;
    if (!image.localTable.empty()) {
        flags |= uint8_t(0x80 | tableSizeBits(image.localTable.size()));
    }
    out.push_back(flags);
    appendColourTable(out, image.localTable);
    out.push_back(uint8_t(image.minCodeSize));
}

void appendImage(std::vector<uint8_t>& out, const GifImage& image) {
    appendImageStart(out, image);
    const std::vector<uint8_t> order =
        image.interlaced ? interlacedOrder(image.indices, image.width, image.height) : image.indices;
    appendSubBlocks(out, packCodes(encodeLzw(order, image.minCodeSize, image.lzw)), image.subBlockSize);
}

std::vector<uint8_t> makeGif(const GifFile& file) {
    std::vector<uint8_t> out = gifHeader(file);
    out.insert(out.end(), file.beforeImage.begin(), file.beforeImage.end());
    for (const GifImage& image : file.images) {
        appendImage(out, image);
    }
    out.push_back(0x3B);
    return out;
}

std::vector<PaletteColor> makeColourTable(size_t entries, uint32_t seed) {
    std::vector<PaletteColor> table(entries);
    uint32_t state = seed * 2654435761u + 12345u;
    for (PaletteColor& colour : table) {
        state = state * 1664525u + 1013904223u;
        colour = PaletteColor{uint8_t(state >> 24), uint8_t(state >> 16), uint8_t(state >> 8)};
    }
    return table;
}

// Patches of runs and noise, so that the strings come in all lengths.
std::vector<uint8_t> makeIndices(uint32_t width, uint32_t height, uint32_t colours, uint32_t seed) {
    std::vector<uint8_t> indices(size_t(width) * height);
    uint32_t state = seed * 2246822519u + 7u;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const uint32_t smooth = (x / 7 + y / 5 + ((x / 31) ^ (y / 17)) * 3) % colours;
            const bool noisy = ((x / 16 + y / 16) % 3) == 0 && (state >> 28) < 5;
            indices[size_t(y) * width + x] = uint8_t(noisy ? (state >> 16) % colours : smooth);
        }
    }
    return indices;
}

GifFile singlePictureGif(uint16_t width, uint16_t height, uint32_t colours, uint32_t seed, bool interlaced) {
    GifImage image;
    image.width = width;
    image.height = height;
    image.interlaced = interlaced;
    image.minCodeSize = 2;
    while ((1u << image.minCodeSize) < colours) ++image.minCodeSize;
    image.indices = makeIndices(width, height, colours, seed);
    GifFile file;
    file.screenWidth = width;
    file.screenHeight = height;
    file.globalTable = makeColourTable(size_t{1} << image.minCodeSize, seed + 1);
    file.images.push_back(image);
    return file;
}

std::string writeTestFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    // Test cases run as parallel processes: each process names its files after itself.
    const std::string unique = "ovela-test-" + std::to_string(processId()) + "-" + name;
    const std::filesystem::path path = std::filesystem::temp_directory_path() / unique;
    FILE* file = fopen(path.string().c_str(), "wb");
    if (file == nullptr) {
        return std::string();
    }
    const bool written = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    fclose(file);
    return written ? path.string() : std::string();
}
