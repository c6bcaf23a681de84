#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Makes JPEG files for the tests and the benchmark with libjpeg's compressor, and decodes them
// with the library alone as the reference.

enum class JpegKind { colour444, colour422, colour420, progressive, grey, cmyk };

struct JpegPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    JpegKind kind = JpegKind::colour420;
    int quality = 90;
    int restartRows = 0;  // a restart marker every this many MCU rows; 0: none
};

std::vector<uint8_t> makeJpeg(const JpegPicture& picture);

// Sets the frame size in the first start-of-frame marker (a picture larger than its data).
std::vector<uint8_t> withFrameSize(std::vector<uint8_t> bytes, uint16_t width, uint16_t height);

// The data of an APP1 segment ("Exif\0\0" and a TIFF header in either byte order) whose first
// image directory holds a width entry, the orientation entry and a resolution entry whose value
// lies behind the directory.
std::vector<uint8_t> exifOrientationSegment(uint16_t orientation, bool bigEndian);

// The JPEG with an APP1 segment holding `data` right after its start marker.
std::vector<uint8_t> withApp1Segment(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& data);

// The start of a PNG file (signature and header chunk): what a .jpg that is no JPEG looks like.
std::vector<uint8_t> pngFileStart();

// The library's own output with default settings: rows top-down, output_components samples each.
struct LibraryDecode {
    bool ok = false;
    uint32_t width = 0;
    uint32_t height = 0;
    int components = 0;
    int warnings = 0;
    std::vector<uint8_t> samples;
};
LibraryDecode decodeWithLibrary(const std::string& path);
