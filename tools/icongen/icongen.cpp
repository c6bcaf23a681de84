// Writes a program icon (.ico with 48, 32 and 16 px images, 32 bits per pixel with alpha
// and an AND mask) for one of the programs' designs. Built and run on the build host.
//   icongen <design> <output.ico>      designs: ovela, seamwright, promptel
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Colour {
    uint8_t r, g, b, a;
};

// Shapes are given on a 48-unit grid and scaled to each image size.
struct Canvas {
    int size = 0;
    std::vector<Colour> pixels;  // top row first
};

constexpr Colour clear{0, 0, 0, 0};

double unit(const Canvas& canvas) { return canvas.size / 48.0; }

void put(Canvas& canvas, int x, int y, Colour colour) {
    if (x < 0 || y < 0 || x >= canvas.size || y >= canvas.size) return;
    canvas.pixels[static_cast<size_t>(y) * canvas.size + x] = colour;
}

// Fills every pixel whose centre lies inside [x0,x1) x [y0,y1) in grid units.
void fillRect(Canvas& canvas, double x0, double y0, double x1, double y1, Colour colour) {
    const double k = unit(canvas);
    for (int y = 0; y < canvas.size; ++y)
        for (int x = 0; x < canvas.size; ++x) {
            const double cx = (x + 0.5) / k, cy = (y + 0.5) / k;
            if (cx >= x0 && cx < x1 && cy >= y0 && cy < y1) put(canvas, x, y, colour);
        }
}

// Keeps at least one pixel of border at small sizes so outlines never vanish.
void frameRect(Canvas& canvas, double x0, double y0, double x1, double y1, double width, Colour colour) {
    const double w = width * unit(canvas) < 1.0 ? 1.0 / unit(canvas) : width;
    fillRect(canvas, x0, y0, x1, y0 + w, colour);
    fillRect(canvas, x0, y1 - w, x1, y1, colour);
    fillRect(canvas, x0, y0, x0 + w, y1, colour);
    fillRect(canvas, x1 - w, y0, x1, y1, colour);
}

void fillCircle(Canvas& canvas, double mx, double my, double radius, Colour colour) {
    const double k = unit(canvas);
    for (int y = 0; y < canvas.size; ++y)
        for (int x = 0; x < canvas.size; ++x) {
            const double dx = (x + 0.5) / k - mx, dy = (y + 0.5) / k - my;
            if (dx * dx + dy * dy <= radius * radius) put(canvas, x, y, colour);
        }
}

double edge(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

void fillTriangle(Canvas& canvas, double ax, double ay, double bx, double by, double cx, double cy, Colour colour) {
    const double k = unit(canvas);
    for (int y = 0; y < canvas.size; ++y)
        for (int x = 0; x < canvas.size; ++x) {
            const double px = (x + 0.5) / k, py = (y + 0.5) / k;
            const double e0 = edge(ax, ay, bx, by, px, py);
            const double e1 = edge(bx, by, cx, cy, px, py);
            const double e2 = edge(cx, cy, ax, ay, px, py);
            if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) put(canvas, x, y, colour);
        }
}

// A framed landscape: sky, sun, two hills, a wooden frame.
void drawViewer(Canvas& canvas) {
    fillRect(canvas, 3, 7, 45, 41, {120, 78, 40, 255});
    fillRect(canvas, 7, 11, 41, 37, {110, 180, 240, 255});
    fillCircle(canvas, 32, 18, 4, {255, 210, 40, 255});
    fillTriangle(canvas, 7, 37, 19, 19, 31, 37, {60, 140, 60, 255});
    fillTriangle(canvas, 17, 37, 30, 24, 41, 37, {40, 110, 45, 255});
    frameRect(canvas, 3, 7, 45, 41, 1, {70, 45, 20, 255});
}

// Three numbered segments stacked and joined by a seam with stitches.
void drawJoiner(Canvas& canvas) {
    const Colour fills[3] = {{220, 80, 60, 255}, {240, 170, 40, 255}, {70, 140, 220, 255}};
    const Colour outline{40, 40, 50, 255};
    const Colour pip{255, 255, 255, 255};
    for (int i = 0; i < 3; ++i) {
        const double top = 4 + i * 14;
        fillRect(canvas, 6, top, 42, top + 12, fills[i]);
        frameRect(canvas, 6, top, 42, top + 12, 1.5, outline);
        for (int p = 0; p <= i; ++p) fillCircle(canvas, 13 + p * 7, top + 6, 2.2, pip);
    }
    for (int i = 0; i < 2; ++i) {
        const double seam = 16 + i * 14;
        fillRect(canvas, 30, seam - 1, 38, seam + 3, {200, 200, 205, 255});
        fillRect(canvas, 33, seam - 2, 35, seam + 4, outline);
    }
}

// A message box: title bar, an information sign, a line of text and two buttons.
void drawMessageBox(Canvas& canvas) {
    const Colour outline{50, 50, 60, 255};
    fillRect(canvas, 2, 6, 46, 42, {240, 240, 240, 255});
    fillRect(canvas, 2, 6, 46, 14, {40, 90, 190, 255});
    fillRect(canvas, 38, 8, 44, 12, {220, 60, 50, 255});
    fillCircle(canvas, 11, 22, 5, {40, 110, 220, 255});
    fillRect(canvas, 10, 20, 12, 26, {255, 255, 255, 255});
    fillRect(canvas, 10, 17, 12, 19, {255, 255, 255, 255});
    fillRect(canvas, 19, 19, 42, 21, {90, 90, 90, 255});
    fillRect(canvas, 19, 24, 36, 26, {90, 90, 90, 255});
    fillRect(canvas, 9, 31, 23, 39, {210, 210, 215, 255});
    frameRect(canvas, 9, 31, 23, 39, 1, outline);
    fillRect(canvas, 26, 31, 40, 39, {210, 210, 215, 255});
    frameRect(canvas, 26, 31, 40, 39, 1, outline);
    frameRect(canvas, 2, 6, 46, 42, 1, outline);
}

bool draw(const char* design, Canvas& canvas) {
    if (std::strcmp(design, "ovela") == 0) drawViewer(canvas);
    else if (std::strcmp(design, "seamwright") == 0) drawJoiner(canvas);
    else if (std::strcmp(design, "promptel") == 0) drawMessageBox(canvas);
    else return false;
    return true;
}

void putU16(std::vector<uint8_t>& out, unsigned value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// One icon image: BITMAPINFOHEADER (double height), BGRA rows bottom-up, then the AND mask.
std::vector<uint8_t> encodeImage(const Canvas& canvas) {
    const int n = canvas.size;
    const uint32_t maskStride = ((n + 31) / 32) * 4;
    const uint32_t colourBytes = static_cast<uint32_t>(n) * n * 4;
    std::vector<uint8_t> out;
    putU32(out, 40);
    putU32(out, n);
    putU32(out, 2 * n);
    putU16(out, 1);
    putU16(out, 32);
    putU32(out, 0);
    putU32(out, colourBytes + maskStride * n);
    for (int i = 0; i < 4; ++i) putU32(out, 0);
    for (int y = n - 1; y >= 0; --y)
        for (int x = 0; x < n; ++x) {
            const Colour& c = canvas.pixels[static_cast<size_t>(y) * n + x];
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
            out.push_back(c.a);
        }
    for (int y = n - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskStride, 0);
        for (int x = 0; x < n; ++x)
            if (canvas.pixels[static_cast<size_t>(y) * n + x].a == 0) row[x / 8] |= 0x80 >> (x % 8);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: icongen <ovela|seamwright|promptel> <output.ico>\n");
        return 2;
    }
    const int sizes[] = {48, 32, 16};
    std::vector<std::vector<uint8_t>> images;
    for (int size : sizes) {
        Canvas canvas;
        canvas.size = size;
        canvas.pixels.assign(static_cast<size_t>(size) * size, clear);
        if (!draw(argv[1], canvas)) {
            std::fprintf(stderr, "icongen: unknown design %s\n", argv[1]);
            return 2;
        }
        images.push_back(encodeImage(canvas));
    }
    std::vector<uint8_t> file;
    putU16(file, 0);
    putU16(file, 1);
    putU16(file, static_cast<unsigned>(images.size()));
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        file.push_back(static_cast<uint8_t>(sizes[i]));
        file.push_back(static_cast<uint8_t>(sizes[i]));
        file.push_back(0);
        file.push_back(0);
        putU16(file, 1);
        putU16(file, 32);
        putU32(file, static_cast<uint32_t>(images[i].size()));
        putU32(file, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());

    FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "icongen: cannot create %s\n", argv[2]);
        return 1;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "icongen: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
