// GIF and JPEG pictures shown by the viewer: pixels against the source and the library's decode,
// and the JPEG message boxes.
#include "e2e_driver.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "e2e_pictures.h"
#include "resource.h"

namespace {

using namespace e2e;

struct Ovela {
    Process process;
    HWND window = nullptr;
};

std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Starts the viewer on a file and waits for its main window (shown once the start-up picture,
// and any message box it brings, is done).
bool startOvela(Ovela& ovela, const std::string& path) {
    return startProgram(ovela.process, commandLineFor(L"ovela.exe", L"\"" + wide(path) + L"\""));
}

HWND waitForMainWindow(Ovela& ovela) {
    ovela.window = waitForWindow(ovela.process.processId, {L"#32770", L"Ovela"});
    return ovela.window;
}

bool clientEquals(HWND window, const Capture& expected) {
    Capture shown;
    const bool same =
        waitUntil([&] { return captureClient(window, shown) && countDifferentPixels(shown, expected) == 0; });
    if (!same) {
        saveBmp(shown, L"ovela-decoders-shown.bmp");
        saveBmp(expected, L"ovela-decoders-expected.bmp");
    }
    return same;
}

BOOL CALLBACK noteVisibleIcon(HWND child, LPARAM found) {
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child) &&
        SendMessageW(child, STM_GETICON, 0, 0) != 0) {
        *reinterpret_cast<bool*>(found) = true;
    }
    return TRUE;
}

// Whether a message box shows an icon (a visible icon control that holds one).
bool showsIcon(HWND box) {
    bool icon = false;
    EnumChildWindows(box, noteVisibleIcon, reinterpret_cast<LPARAM>(&icon));
    return icon;
}

bool showsNoPicture(HWND window) {
    return SendMessageW(controlById(window, IDC_PICTURE), STM_GETIMAGE, IMAGE_BITMAP, 0) == 0;
}

TEST(OvelaDecoders, GifIsShownPixelForPixel) {
    struct Case {
        const char* name;
        uint32_t codeSize;
        bool interlaced;
        bool local;
    };
    const Case cases[] = {
        {"256 colours", 8, false, false},
        {"16 colours interlaced", 4, true, false},
        {"4 colours in a local table", 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifImage image;
        image.width = 97;
        image.height = 61;
        image.interlaced = c.interlaced;
        image.minCodeSize = c.codeSize;
        image.indices = makeIndices(97, 61, 1u << c.codeSize, c.codeSize);
        const std::vector<PaletteColor> table = makeColourTable(size_t{1} << c.codeSize, 40 + c.codeSize);
        GifFile file;
        file.screenWidth = 120;
        file.screenHeight = 90;
        file.globalTable = c.local ? makeColourTable(256, 3) : table;
        if (c.local) {
            image.localTable = table;
        }
        file.images.push_back(image);
        const std::string path = writeTestFile("e2e.gif", makeGif(file));
        Ovela ovela;
        ASSERT_TRUE(startOvela(ovela, path));
        ASSERT_NE(waitForMainWindow(ovela), nullptr);
        EXPECT_TRUE(clientEquals(ovela.window, gifCapture(image, table)));
        EXPECT_TRUE(dialogsOf(ovela.process.processId, nullptr).size() == 1);  // no message box
        std::remove(path.c_str());
    }
}

TEST(OvelaDecoders, DamagedGifShowsNothingAndNoMessage) {
    GifImage image;
    image.width = 40;
    image.height = 30;
    image.indices = makeIndices(40, 30, 256, 5);
    GifFile file;
    file.globalTable = makeColourTable(256, 6);
    file.images.push_back(image);
    std::vector<uint8_t> bytes = makeGif(file);
    bytes.resize(bytes.size() / 2);
    const std::string path = writeTestFile("e2e-cut.gif", bytes);
    Ovela ovela;
    ASSERT_TRUE(startOvela(ovela, path));
    ASSERT_NE(waitForMainWindow(ovela), nullptr);
    EXPECT_TRUE(showsNoPicture(ovela.window));
    EXPECT_TRUE(IsWindowVisible(controlById(ovela.window, IDC_ABOUT)));  // still the setup panel
    EXPECT_EQ(dialogsOf(ovela.process.processId, nullptr).size(), 1u);
    std::remove(path.c_str());
}

TEST(OvelaDecoders, JpegIsShownPixelForPixel) {
    const JpegPicture pictures[] = {
        {90, 70, JpegKind::colour420},
        {33, 21, JpegKind::grey},
        {51, 37, JpegKind::progressive},
    };
    for (const JpegPicture& picture : pictures) {
        SCOPED_TRACE(testing::Message() << picture.width << "x" << picture.height);
        const std::string path = writeTestFile("e2e.jpg", makeJpeg(picture));
        const LibraryDecode reference = decodeWithLibrary(path);
        ASSERT_TRUE(reference.ok);
        Ovela ovela;
        ASSERT_TRUE(startOvela(ovela, path));
        ASSERT_NE(waitForMainWindow(ovela), nullptr);
        EXPECT_TRUE(clientEquals(ovela.window, jpegCapture(reference)));
        std::remove(path.c_str());
    }
}

// A photo recorded turned a quarter clockwise (EXIF orientation 6) shows upright: its window has
// the turned size, centred, and the stored picture's left column is the shown top row.
TEST(OvelaDecoders, JpegTurnedByItsExifOrientationShowsUpright) {
    const std::vector<uint8_t> plain = makeJpeg({90, 70, JpegKind::colour420});
    const std::string path = writeTestFile("e2e-turned.jpg", withApp1Segment(plain, exifOrientationSegment(6, true)));
    const LibraryDecode stored = decodeWithLibrary(path);  // the library itself leaves it as stored
    ASSERT_TRUE(stored.ok);
    ASSERT_EQ(stored.width, 90u);
    const Capture storedCapture = jpegCapture(stored);
    Capture expected;
    expected.width = 70;
    expected.height = 90;
    for (int y = 0; y < 90; ++y) {
        for (int x = 0; x < 70; ++x) expected.pixels.push_back(pixelAt(storedCapture, y, 69 - x));
    }
    Ovela ovela;
    ASSERT_TRUE(startOvela(ovela, path));
    ASSERT_NE(waitForMainWindow(ovela), nullptr);
    EXPECT_TRUE(clientEquals(ovela.window, expected));
    RECT rect{};
    GetWindowRect(ovela.window, &rect);
    EXPECT_EQ(rect.left, (1024 - 70) / 2);
    EXPECT_EQ(rect.top, (768 - 90) / 2);
    EXPECT_EQ(rect.right - rect.left, 70);
    EXPECT_EQ(rect.bottom - rect.top, 90);
    std::remove(path.c_str());
}

TEST(OvelaDecoders, CutJpegWarnsOnceThenShowsThePicture) {
    const std::vector<uint8_t> whole = makeJpeg({80, 60, JpegKind::colour420});
    const std::string path =
        writeTestFile("e2e-cut.jpg", std::vector<uint8_t>(whole.begin(), whole.begin() + long(whole.size() / 2)));
    const LibraryDecode reference = decodeWithLibrary(path);
    ASSERT_TRUE(reference.ok);
    Ovela ovela;
    ASSERT_TRUE(startOvela(ovela, path));
    HWND box = waitForDialog(ovela.process.processId, L"JPEG Error");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(messageBoxText(box), L"Premature end of JPEG file");
    EXPECT_FALSE(showsIcon(box));
    ASSERT_TRUE(answerMessageBox(box, IDOK));
    ASSERT_NE(waitForMainWindow(ovela), nullptr);
    EXPECT_TRUE(clientEquals(ovela.window, jpegCapture(reference)));
    // A second warning would have come while decoding, before the picture could show.
    EXPECT_TRUE(findWindows(ovela.process.processId, {L"#32770", L"JPEG Error"}).empty());
    std::remove(path.c_str());
}

// JPEG files the loader refuses: one box each, then no picture. The out-of-memory box is owned by
// the picture control, so by its top-level window, the main dialog, which is still being created
// while the start-up picture loads; the fatal error box has no owner.
TEST(OvelaDecoders, RefusedJpegGivesItsBoxAndNoPicture) {
    const std::vector<uint8_t> png = pngFileStart();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const wchar_t* title;
        const wchar_t* text;
        bool ownedByMainWindow;
        bool icon;
    };
    const Case cases[] = {
        {"a PNG named .jpg", png, L"JPEG Fatal Error", L"Not a JPEG file: starts with 0x89 0x50", false, true},
        {"a frame too large for memory", withFrameSize(makeJpeg({16, 16, JpegKind::colour420}), 65000, 65000), L"Error",
         L"JpegFile :\nOut of memory", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeTestFile("e2e-refused.jpg", c.bytes);
        Ovela ovela;
        ASSERT_TRUE(startOvela(ovela, path));
        HWND box = waitForDialog(ovela.process.processId, c.title);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(messageBoxText(box), c.text);
        EXPECT_EQ(showsIcon(box), c.icon);
        const HWND owner = ownerOf(box);
        ASSERT_TRUE(answerMessageBox(box, IDOK));
        ASSERT_NE(waitForMainWindow(ovela), nullptr);
        EXPECT_EQ(owner, c.ownedByMainWindow ? ovela.window : nullptr);
        EXPECT_TRUE(showsNoPicture(ovela.window));
        EXPECT_TRUE(IsWindowVisible(controlById(ovela.window, IDC_ABOUT)));  // still the setup panel
        std::remove(path.c_str());
    }
}

}  // namespace
