// The viewer driven like a user: command lines, keys, drops, mouse messages and the registry.
#include "e2e_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include "bmp_test_writer.h"
#include "e2e_pictures.h"
#include "resource.h"

namespace {

using namespace e2e;

PixelRule solid(uint32_t colour) {
    return [colour](int, int) { return colour; };
}

uint32_t pattern(int x, int y) { return rgb(uint8_t(x * 7), uint8_t(y * 5), uint8_t((x + y) * 3)); }

Capture expectedCapture(int width, int height, const PixelRule& rule) {
    Capture capture;
    capture.width = width;
    capture.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) capture.pixels.push_back(rule(x, y));
    }
    return capture;
}

struct Ovela {
    Process process;
    HWND window = nullptr;
};

// Starts the viewer with the given argument text and waits for its main window.
bool startOvela(Ovela& ovela, const std::wstring& arguments) {
    if (!startProgram(ovela.process, commandLineFor(L"ovela.exe", arguments))) return false;
    ovela.window = waitForWindow(ovela.process.processId, {L"#32770", L"Ovela"});
    return ovela.window != nullptr;
}

RECT windowRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

void expectWindowAt(HWND window, int x, int y, int width, int height) {
    const RECT rect = windowRect(window);
    EXPECT_EQ(rect.left, x);
    EXPECT_EQ(rect.top, y);
    EXPECT_EQ(rect.right - rect.left, width);
    EXPECT_EQ(rect.bottom - rect.top, height);
}

bool isSetupPanel(HWND window) {
    for (int id : {IDC_ABOUT, IDC_REGISTER, IDC_UNREGISTER, IDC_CLOSE, IDC_HELP_INSTALL, IDC_HELP_USAGE, IDC_HELP_KEYS,
                   IDC_HELP_UNINSTALL}) {
        if (!IsWindowVisible(controlById(window, id))) return false;
    }
    return true;
}

bool windowWidthIs(HWND window, int width) {
    return waitUntil([&] {
        const RECT rect = windowRect(window);
        return rect.right - rect.left == width;
    });
}

// Waits until the window's client area has been painted to satisfy `check`.
bool clientShows(HWND window, const std::function<bool(const Capture&)>& check) {
    return waitUntil([&] {
        Capture shown;
        return captureClient(window, shown) && check(shown);
    });
}

bool clientEquals(HWND window, const Capture& expected) {
    return clientShows(window, [&](const Capture& shown) { return countDifferentPixels(shown, expected) == 0; });
}

// A static text control's text, word-wrapped as the control does in the dialog's font, is no
// taller than the control.
bool fitsItsControl(HWND control, const wchar_t* face, int points) {
    RECT client{};
    GetClientRect(control, &client);
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontW(-MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                             FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, face);
    HGDIOBJ previous = SelectObject(dc, font);
    const std::wstring text = windowText(control);
    RECT needed{0, 0, client.right, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    SelectObject(dc, previous);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return needed.bottom <= client.bottom && needed.right <= client.right;
}

// Lets a posted message that should change nothing be handled before looking.
TEST(OvelaSetupPanel, StartsWithoutPictureAndOpensTheAboutBox) {
    Ovela ovela;
    ASSERT_TRUE(startOvela(ovela, L""));
    EXPECT_TRUE(isSetupPanel(ovela.window));
    EXPECT_EQ(windowText(controlById(ovela.window, IDC_REGISTER)), L"&Register Files Types");
    EXPECT_EQ(windowText(controlById(ovela.window, IDC_HELP_KEYS)),
              L"Go to next or previous picture in directory using left and right arrow keys.");

    for (int closeWith : {IDOK, IDCANCEL}) {
        ASSERT_TRUE(postCommand(ovela.window, IDC_ABOUT));
        HWND about = waitForDialog(ovela.process.processId, L"About Ovela...", ovela.window);
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(windowText(controlById(about, IDC_EMAIL)), L"ovela@tandrell.example");
        HWND aboutText = controlById(about, IDC_ABOUT_TEXT);
        EXPECT_EQ(windowText(aboutText), std::wstring(L"Ovela version 1.7\n") + LICENCE_NOTICE +
                                             L"\nMade in the United Kingdom\n" + LICENCE_NAME +
                                             L"\nhttps://tandrell.example/ovela\n\nInfo, suggestions, email to :");
        EXPECT_TRUE(fitsItsControl(aboutText, L"MS Sans Serif", 8)) << "a line wraps and the last ones are cut off";
        // Its client area starts at the owner's: placed at 0, 0, not centred.
        const RECT owner = clientRectOnScreen(ovela.window);
        EXPECT_EQ(clientRectOnScreen(about).left, owner.left);
        EXPECT_EQ(clientRectOnScreen(about).top, owner.top);
        if (closeWith == IDOK) {
            ASSERT_TRUE(answerMessageBox(about, IDOK));
        } else {
            ASSERT_TRUE(PostMessageW(about, WM_CLOSE, 0, 0));
        }
        EXPECT_TRUE(waitForWindowGone(about));
    }
    EXPECT_TRUE(isRunning(ovela.process));
    EXPECT_TRUE(isSetupPanel(ovela.window));

    // The arrow keys have no folder to step through.
    ASSERT_TRUE(postKey(ovela.window, VK_RIGHT));
    ASSERT_TRUE(waitForPostedMessages(ovela.window));
    EXPECT_EQ(windowText(ovela.window), L"Ovela");
    EXPECT_TRUE(isSetupPanel(ovela.window));
}

// Every text of the setup panel fits its control, at whichever DPI this display has (the dpi144
// run of this program checks 144): a line the control cuts off is lost to the user.
TEST(OvelaSetupPanel, NoTextIsClipped) {
    Ovela ovela;
    ASSERT_TRUE(startOvela(ovela, L""));
    ASSERT_TRUE(isSetupPanel(ovela.window));
    for (int id : {IDC_HELP_INSTALL, IDC_HELP_USAGE, IDC_HELP_KEYS, IDC_HELP_UNINSTALL}) {
        EXPECT_TRUE(fitsItsControl(controlById(ovela.window, id), L"MS Sans Serif", 8)) << "control " << id;
    }
    ASSERT_TRUE(PostMessageW(ovela.window, WM_COMMAND, IDC_CLOSE, 0));
    EXPECT_TRUE(waitForExit(ovela.process).has_value());
}

// WM_DPICHANGED as Windows sends it when the window is dragged to a monitor of another DPI
// (Wine, with its one DPI, never does), with the rectangle Windows suggests there.
LRESULT sendDpiChange(HWND window, int dpi, const RECT& suggested) {
    std::vector<uint8_t> block(sizeof suggested);
    std::memcpy(block.data(), &suggested, sizeof suggested);
    return sendWithRemoteBlock(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), block);
}

// A picture is drawn in device pixels: on a monitor of 1.5 times the DPI it keeps its size and
// its pixels, at the suggested place, instead of growing with the suggested rectangle. The setup
// panel, a dialog, takes the suggested rectangle.
TEST(OvelaDpiChange, APictureKeepsItsPixelsAndThePanelTakesTheSuggestedRectangle) {
    TempFolder folder;
    const std::wstring small = folder.file(L"small.bmp");
    ASSERT_TRUE(writeFileBytes(small, bmpFile(300, 200, pattern)));
    {
        Ovela ovela;
        ASSERT_TRUE(startOvela(ovela, L"\"" + small + L"\""));
        ASSERT_TRUE(windowWidthIs(ovela.window, 300));
        sendDpiChange(ovela.window, 144, RECT{100, 80, 100 + 450, 80 + 300});
        expectWindowAt(ovela.window, 100, 80, 300, 200);
        EXPECT_TRUE(clientEquals(ovela.window, expectedCapture(300, 200, pattern)));
    }
    {
        Ovela ovela;
        ASSERT_TRUE(startOvela(ovela, L""));
        ASSERT_TRUE(isSetupPanel(ovela.window));
        const RECT panel = windowRect(ovela.window);
        const int width = (panel.right - panel.left) * 3 / 2, height = (panel.bottom - panel.top) * 3 / 2;
        sendDpiChange(ovela.window, 144, RECT{20, 10, 20 + width, 10 + height});
        expectWindowAt(ovela.window, 20, 10, width, height);
        EXPECT_TRUE(isSetupPanel(ovela.window));
    }
}

struct EndingCase {
    const char* name;
    std::function<void(HWND)> end;
};

TEST(OvelaEnds, WithCodeZero) {
    TempFolder folder;
    ASSERT_TRUE(writeFileBytes(folder.file(L"p.bmp"), bmpFile(40, 30, solid(rgb(9, 99, 199)))));
    const EndingCase endings[] = {
        {"Close button", [](HWND window) { postCommand(window, IDC_CLOSE); }},
        {"Escape key", [](HWND window) { postKey(window, VK_ESCAPE); }},
        {"window closing", [](HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); }},
        {"right button release", [](HWND window) { PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(5, 5)); }},
    };
    for (const EndingCase& ending : endings) {
        for (const std::wstring& argument : {std::wstring(), folder.file(L"p.bmp")}) {
            SCOPED_TRACE(testing::Message()
                         << ending.name << (argument.empty() ? " on the setup panel" : " on a picture"));
            Ovela ovela;
            ASSERT_TRUE(startOvela(ovela, argument));
            EXPECT_EQ(isSetupPanel(ovela.window), argument.empty());
            ending.end(ovela.window);
            EXPECT_EQ(waitForExit(ovela.process), std::optional<DWORD>(0));
        }
    }
}

TEST(OvelaPicture, FitsCentresAndShowsTheCommandLinePicture) {
    TempFolder folder;
    const std::wstring blanks = folder.file(L"my pics");
    ASSERT_TRUE(CreateDirectoryW(blanks.c_str(), nullptr));
    const std::wstring small = blanks + L"\\small picture.bmp";
    const std::wstring large = blanks + L"\\large.BMP";
    const PixelRule halves = [](int x, int) { return x < 550 ? rgb(255, 0, 0) : rgb(0, 0, 255); };
    ASSERT_TRUE(writeFileBytes(small, bmpFile(300, 200, pattern)));
    ASSERT_TRUE(writeFileBytes(large, bmpFile(1100, 700, halves)));
    const struct {
        const char* name;
        std::wstring argument;
        int x, y, width, height;
    } cases[] = {
        {"quoted", L"\"" + small + L"\"", 362, 284, 300, 200},
        {"unquoted with blanks", small, 362, 284, 300, 200},
        {"larger than the screen", L"\"" + large + L"\"", 0, 58, 1024, 651},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Ovela ovela;
        ASSERT_TRUE(startOvela(ovela, test.argument));
        expectWindowAt(ovela.window, test.x, test.y, test.width, test.height);
        EXPECT_FALSE(IsWindowVisible(controlById(ovela.window, IDC_ABOUT)));
        EXPECT_FALSE(IsWindowVisible(controlById(ovela.window, IDC_HELP_USAGE)));
        EXPECT_TRUE(IsWindowVisible(controlById(ovela.window, IDC_PICTURE)));
        if (test.width == 300) {
            EXPECT_TRUE(clientEquals(ovela.window, expectedCapture(300, 200, pattern)));
        } else {
            // Scaled without blending: each half keeps its one colour.
            EXPECT_TRUE(clientShows(ovela.window, [](const Capture& shown) {
                return shown.width == 1024 && shown.height == 651 && pixelAt(shown, 10, 10) == rgb(255, 0, 0) &&
                       pixelAt(shown, 500, 640) == rgb(255, 0, 0) && pixelAt(shown, 520, 10) == rgb(0, 0, 255) &&
                       pixelAt(shown, 1023, 650) == rgb(0, 0, 255) &&
                       countPixels(shown, rgb(255, 0, 0)) + countPixels(shown, rgb(0, 0, 255)) == 1024u * 651u;
            }));
        }
        EXPECT_EQ(windowText(ovela.window), L"Ovela");
    }
}

TEST(OvelaPicture, UnusableArgumentsKeepTheSetupPanel) {
    TempFolder folder;
    ASSERT_TRUE(writeFileBytes(folder.file(L"a.bmp"), bmpFile(20, 20, solid(rgb(1, 2, 3)))));
    // A GIF whose only image is 0 pixels wide: a clear code and an end code.
    const unsigned char noWidth[] = {'G', 'I', 'F', '8', '9', 'a', 0,  0, 10, 0, 0, 0,    0, 0x2C,
                                     0,   0,   0,   0,   0,   0,   10, 0, 0,  2, 1, 0x2C, 0, 0x3B};
    ASSERT_TRUE(writeFileBytes(folder.file(L"empty.gif"), noWidth, sizeof noWidth));
    ASSERT_TRUE(writeFileBytes(folder.file(L"text.bmp"), std::string("not a bitmap")));
    ASSERT_TRUE(writeFileBytes(folder.file(L"a.png"), bmpFile(20, 20, solid(rgb(1, 2, 3)))));
    const std::wstring arguments[] = {
        folder.file(L"a.bmp") + L" " + folder.file(L"a.bmp"),  // two paths are one text
        folder.file(L"missing.bmp"),
        folder.file(L"empty.gif"),
        folder.file(L"text.bmp"),
        folder.file(L"a.png"),
        folder.path,
    };
    for (const std::wstring& argument : arguments) {
        SCOPED_TRACE(testing::Message() << std::string(argument.begin(), argument.end()));
        Ovela ovela;
        ASSERT_TRUE(startOvela(ovela, argument));
        EXPECT_TRUE(isSetupPanel(ovela.window));
        postCommand(ovela.window, IDC_CLOSE);
        EXPECT_EQ(waitForExit(ovela.process), std::optional<DWORD>(0));
    }
}

TEST(OvelaFolder, ArrowKeysStepInCaseInsensitiveOrderAndWrapAround) {
    TempFolder folder;
    ASSERT_TRUE(writeFileBytes(folder.file(L"a.bmp"), bmpFile(100, 50, solid(rgb(255, 0, 0)))));
    ASSERT_TRUE(writeFileBytes(folder.file(L"B.bmp"), bmpFile(120, 50, solid(rgb(0, 255, 0)))));
    ASSERT_TRUE(writeFileBytes(folder.file(L"c.bmp"), bmpFile(140, 50, solid(rgb(0, 0, 255)))));
    ASSERT_TRUE(writeFileBytes(folder.file(L"notes.txt"), std::string("x")));
    Ovela ovela;
    ASSERT_TRUE(startOvela(ovela, folder.file(L"B.bmp")));
    ASSERT_TRUE(windowWidthIs(ovela.window, 120));
    // Stepping moves the mouse onto the window while loading and puts it back afterwards.
    POINT before{};
    GetCursorPos(&before);
    const struct {
        UINT key;
        const wchar_t* name;
        int width;
    } steps[] = {
        {VK_RIGHT, L"c.bmp", 140}, {VK_RIGHT, L"a.bmp", 100}, {VK_LEFT, L"c.bmp", 140},
        {VK_LEFT, L"B.bmp", 120},  {VK_LEFT, L"a.bmp", 100},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << std::wstring(step.name).c_str());
        ASSERT_TRUE(postKey(ovela.window, step.key));
        EXPECT_TRUE(waitForText(ovela.window, folder.file(step.name)));
        EXPECT_TRUE(windowWidthIs(ovela.window, step.width));
        POINT cursor{};
        GetCursorPos(&cursor);
        EXPECT_EQ(cursor.x, before.x);
        EXPECT_EQ(cursor.y, before.y);
    }
}

TEST(OvelaPicture, LeftButtonDragsTheWindow) {
    TempFolder folder;
    ASSERT_TRUE(writeFileBytes(folder.file(L"d.bmp"), bmpFile(200, 100, pattern)));
    Ovela ovela;
    ASSERT_TRUE(startOvela(ovela, folder.file(L"d.bmp")));
    expectWindowAt(ovela.window, 412, 334, 200, 100);
    ASSERT_TRUE(bringToForeground(ovela.window));
    ASSERT_TRUE(dragMouse(POINT{450, 360}, POINT{490, 330}));
    EXPECT_TRUE(waitUntil([&] { return windowRect(ovela.window).left == 452; }));
    expectWindowAt(ovela.window, 452, 304, 200, 100);
    EXPECT_TRUE(isRunning(ovela.process));
}

TEST(OvelaFolder, OnePictureDoesNotStep) {
    TempFolder folder;
    ASSERT_TRUE(writeFileBytes(folder.file(L"only.bmp"), bmpFile(64, 48, solid(rgb(0, 128, 0)))));
    Ovela ovela;
    ASSERT_TRUE(startOvela(ovela, folder.file(L"only.bmp")));
    ASSERT_TRUE(postKey(ovela.window, VK_RIGHT));
    ASSERT_TRUE(postKey(ovela.window, VK_LEFT));
    ASSERT_TRUE(waitForPostedMessages(ovela.window));
    EXPECT_EQ(windowText(ovela.window), L"Ovela");
    expectWindowAt(ovela.window, 480, 360, 64, 48);
}

TEST(OvelaDrop, ShowsTheDroppedPictureAndStepsThroughItsFolder) {
    TempFolder first;
    TempFolder second;
    ASSERT_TRUE(writeFileBytes(first.file(L"a.bmp"), bmpFile(100, 100, solid(rgb(255, 0, 0)))));
    ASSERT_TRUE(writeFileBytes(first.file(L"b.bmp"), bmpFile(110, 100, solid(rgb(255, 0, 0)))));
    ASSERT_TRUE(writeFileBytes(second.file(L"x.bmp"), bmpFile(200, 150, pattern)));
    ASSERT_TRUE(writeFileBytes(second.file(L"y.bmp"), bmpFile(50, 60, solid(rgb(0, 0, 255)))));
    ASSERT_TRUE(writeFileBytes(second.file(L"z.bmp"), std::string("damaged")));

    Ovela ovela;
    ASSERT_TRUE(startOvela(ovela, L""));
    ASSERT_TRUE(dropFiles(ovela.window, {second.file(L"x.bmp"), first.file(L"a.bmp")}));
    ASSERT_TRUE(waitForText(ovela.window, second.file(L"x.bmp")));
    expectWindowAt(ovela.window, 412, 309, 200, 150);
    EXPECT_FALSE(isSetupPanel(ovela.window));
    EXPECT_TRUE(clientEquals(ovela.window, expectedCapture(200, 150, pattern)));

    // The list was rebuilt for the second folder: x, y, z.
    ASSERT_TRUE(postKey(ovela.window, VK_RIGHT));
    ASSERT_TRUE(waitForText(ovela.window, second.file(L"y.bmp")));
    expectWindowAt(ovela.window, 487, 354, 50, 60);

    // A name that cannot be opened changes nothing shown, but its folder's list has no current
    // entry, so Right starts again at the first one.
    ASSERT_TRUE(dropFiles(ovela.window, {second.file(L"missing.bmp")}));
    ASSERT_TRUE(waitForPostedMessages(ovela.window));
    EXPECT_EQ(windowText(ovela.window), second.file(L"y.bmp"));
    expectWindowAt(ovela.window, 487, 354, 50, 60);
    ASSERT_TRUE(postKey(ovela.window, VK_RIGHT));
    ASSERT_TRUE(waitForText(ovela.window, second.file(L"x.bmp")));
    expectWindowAt(ovela.window, 412, 309, 200, 150);
    ASSERT_TRUE(postKey(ovela.window, VK_RIGHT));
    ASSERT_TRUE(waitForText(ovela.window, second.file(L"y.bmp")));

    // A damaged picture: its path as title, no picture, the window keeps its place and size.
    ASSERT_TRUE(postKey(ovela.window, VK_RIGHT));
    ASSERT_TRUE(waitForText(ovela.window, second.file(L"z.bmp")));
    expectWindowAt(ovela.window, 487, 354, 50, 60);
    EXPECT_EQ(SendMessageW(controlById(ovela.window, IDC_PICTURE), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);

    ASSERT_TRUE(postKey(ovela.window, VK_RIGHT));
    ASSERT_TRUE(waitForText(ovela.window, second.file(L"x.bmp")));
    expectWindowAt(ovela.window, 412, 309, 200, 150);
}

// The registry under HKEY_CLASSES_ROOT (or another root), as the test sets it up and reads it.
std::wstring registryText(const std::wstring& key, const wchar_t* name = nullptr, HKEY root = HKEY_CLASSES_ROOT) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return L"<no key>";
    wchar_t text[2048] = {};
    DWORD size = sizeof text - sizeof(wchar_t);
    DWORD type = 0;
    const LONG result = RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS) return L"<none>";
    return type == REG_SZ ? std::wstring(text) : L"<not text>";
}

// The type of a value under HKEY_CLASSES_ROOT (or another root) and its size in bytes, or none.
std::optional<std::pair<DWORD, DWORD>> registryType(const std::wstring& key, const wchar_t* name,
                                                    HKEY root = HKEY_CLASSES_ROOT) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    const LONG result = RegQueryValueExW(opened, name, nullptr, &type, nullptr, &size);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS) return std::nullopt;
    return std::make_pair(type, size);
}

void setRegistryText(const std::wstring& key, const wchar_t* name, const std::wstring& text,
                     HKEY root = HKEY_CLASSES_ROOT) {
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &created, nullptr), ERROR_SUCCESS);
    RegSetValueExW(created, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(created);
}

class OvelaAssociation : public testing::Test {
protected:
    void SetUp() override {
        removeKeys();
        setRegistryText(L".jpg", nullptr, L"jpegfile");
        setRegistryText(L".jpeg", nullptr, L"jpegfile");
        setRegistryText(L".gif", L"Content Type", L"image/gif");  // a key without an unnamed value
        setRegistryText(L".bmp", nullptr, L"Paint.Picture");
        ASSERT_TRUE(startOvela(ovela, L""));
    }
    void TearDown() override { removeKeys(); }
    static void removeKeys() {
        for (const wchar_t* key : {L".jpg", L".jpeg", L".gif", L".bmp", L"Ovela"}) {
            RegDeleteTreeW(HKEY_CLASSES_ROOT, key);
            for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) RegDeleteTreeW(root, classesKey(key).c_str());
        }
        RegDeleteTreeW(HKEY_CURRENT_USER, userChoiceKey(L".gif").c_str());
    }
    // A key of one store by its own path: the machine-wide classes under HKEY_LOCAL_MACHINE, the
    // current user's under HKEY_CURRENT_USER.
    static std::wstring classesKey(const std::wstring& key) { return L"Software\\Classes\\" + key; }
    static std::wstring userChoiceKey(const wchar_t* extension) {
        return std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\") + extension +
               L"\\UserChoice";
    }

    // Presses the button, checks the question, answers it and, after OK, checks the report.
    void pressAndAnswer(int button, const std::wstring& question, int answer, const std::wstring& report) {
        ASSERT_TRUE(postCommand(ovela.window, button));
        HWND box = waitForDialog(ovela.process.processId, L"Ovela", ovela.window);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(messageBoxText(box), question);
        ASSERT_TRUE(answerMessageBox(box, answer));
        ASSERT_TRUE(waitForWindowGone(box));
        if (answer != IDOK) {
            // A report would open before the window takes its next posted message.
            ASSERT_TRUE(waitForPostedMessages(ovela.window));
            EXPECT_TRUE(dialogsOf(ovela.process.processId, ovela.window).empty());
            return;
        }
        HWND done = waitForDialog(ovela.process.processId, L"Ovela", ovela.window);
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(messageBoxText(done), report);
        ASSERT_TRUE(answerMessageBox(done, IDOK));
        ASSERT_TRUE(waitForWindowGone(done));
    }

    void expectExtension(const wchar_t* extension, const wchar_t* value, const wchar_t* backup) {
        EXPECT_EQ(registryText(extension), value) << extension;
        EXPECT_EQ(registryText(extension, L"BeforeOvela"), backup) << extension;
    }

    Ovela ovela;
    const std::wstring registerQuestion =
        L"This will associate .jpg .jpeg .gif .bmp to this application.\nOld association, if exists, will be saved "
        L"if a later unregistering is needed.\nContinue ?";
    const std::wstring registerReport = L"Extensions successfully registered.";
    const std::wstring unregisterQuestion =
        L"This will dissociate .jpg .gif .bmp with this application.\n(This will be possible if you have registered "
        L"extensions with version 1.4)\nContinue ?";
    const std::wstring unregisterReport = L"Extensions restored to old association (when available)";
    const std::wstring openWithHowTo =
        L" To change that, right-click such a file and choose Open with > Choose another app > Ovela > Always.";
};

TEST_F(OvelaAssociation, RegisterThenUnregister) {
    pressAndAnswer(IDC_REGISTER, registerQuestion, IDOK, registerReport);
    EXPECT_EQ(registryText(L"Ovela"), L"Ovela Image File");
    EXPECT_EQ(registryText(L"Ovela\\shell\\open\\command"), L"\"" + programPath(L"ovela.exe") + L"\" \"%1\"");
    EXPECT_EQ(registryText(L"Ovela\\DefaultIcon"), programPath(L"ovela.exe") + L",0");
    expectExtension(L".jpg", L"Ovela", L"jpegfile");
    expectExtension(L".jpeg", L"Ovela", L"jpegfile");
    expectExtension(L".gif", L"Ovela", L"<none>");
    expectExtension(L".bmp", L"Ovela", L"Paint.Picture");
    // Each extension lists the program for Explorer's "Open with", as a value without data.
    for (const wchar_t* extension : {L".jpg", L".jpeg", L".gif", L".bmp"}) {
        EXPECT_EQ(registryType(std::wstring(extension) + L"\\OpenWithProgids", L"Ovela"),
                  std::make_optional(std::make_pair(DWORD(REG_NONE), DWORD(0))))
            << extension;
    }

    // Registering again keeps the first backups.
    pressAndAnswer(IDC_REGISTER, registerQuestion, IDOK, registerReport);
    expectExtension(L".jpg", L"Ovela", L"jpegfile");

    pressAndAnswer(IDC_UNREGISTER, unregisterQuestion, IDOK, unregisterReport);
    expectExtension(L".jpg", L"jpegfile", L"<none>");
    expectExtension(L".jpeg", L"Ovela", L"jpegfile");
    expectExtension(L".gif", L"Ovela", L"<none>");
    expectExtension(L".bmp", L"Paint.Picture", L"<none>");
    // .jpeg and .gif (which had no value) still open with the viewer: its identifier stays for them.
    EXPECT_EQ(registryText(L"Ovela"), L"Ovela Image File");
    for (const wchar_t* extension : {L".jpg", L".jpeg", L".gif", L".bmp"}) {
        EXPECT_EQ(registryType(std::wstring(extension) + L"\\OpenWithProgids", L"Ovela"), std::nullopt) << extension;
    }

    // A second unregistering finds nothing to restore and still reports.
    pressAndAnswer(IDC_UNREGISTER, unregisterQuestion, IDOK, unregisterReport);
    expectExtension(L".jpg", L"jpegfile", L"<none>");
    expectExtension(L".bmp", L"Paint.Picture", L"<none>");
}

// A choice made in Explorer's "Open with" wins over any registration: the report names the
// extension and how to change it, and the choice stays as it was.
TEST_F(OvelaAssociation, RegisteringReportsAChoiceMadeInExplorer) {
    setRegistryText(userChoiceKey(L".gif"), L"ProgId", L"Other.Viewer", HKEY_CURRENT_USER);
    pressAndAnswer(IDC_REGISTER, registerQuestion, IDOK,
                   registerReport +
                       L"\n\nWindows keeps opening .gif with the program chosen for them. To change that, right-click "
                       L"such a file and choose Open with > Choose another app > Ovela > Always.");
    expectExtension(L".gif", L"Ovela", L"<none>");
    HKEY choice = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, userChoiceKey(L".gif").c_str(), 0, KEY_READ, &choice), ERROR_SUCCESS);
    wchar_t text[64] = {};
    DWORD size = sizeof text - sizeof(wchar_t);
    EXPECT_EQ(RegQueryValueExW(choice, L"ProgId", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    RegCloseKey(choice);
    EXPECT_EQ(std::wstring(text), L"Other.Viewer");
}

// Another program that took .jpg over after registering keeps it in both stores: unregistering
// drops the viewer's backup and its OpenWithProgids values, and writes no identifier of the past.
TEST_F(OvelaAssociation, UnregisteringLeavesANewerAssociationAlone) {
    pressAndAnswer(IDC_REGISTER, registerQuestion, IDOK, registerReport);
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        setRegistryText(classesKey(L".jpg"), nullptr, L"Other.Viewer", root);
    }
    pressAndAnswer(IDC_UNREGISTER, unregisterQuestion, IDOK, unregisterReport);
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        const wchar_t* store = root == HKEY_LOCAL_MACHINE ? L"all users" : L"current user";
        EXPECT_EQ(registryText(classesKey(L".jpg"), nullptr, root), L"Other.Viewer") << store;
        EXPECT_EQ(registryText(classesKey(L".jpg"), L"BeforeOvela", root), L"<none>") << store;
        for (const wchar_t* extension : {L".jpg", L".jpeg", L".gif", L".bmp"}) {
            EXPECT_EQ(registryType(classesKey(std::wstring(extension) + L"\\OpenWithProgids"), L"Ovela", root),
                      std::nullopt)
                << store << " " << extension;
        }
    }
    expectExtension(L".bmp", L"Paint.Picture", L"<none>");
}

// What each extension opens with is read back after registering: the current user's own .jpg of
// another program wins over the machine-wide registration and is named; the viewer chosen in
// Explorer by browsing to its file counts as the viewer.
TEST_F(OvelaAssociation, RegisteringNamesWhatStillOpensElsewhere) {
    setRegistryText(classesKey(L".jpg"), nullptr, L"Other.Viewer", HKEY_CURRENT_USER);
    setRegistryText(userChoiceKey(L".gif"), L"ProgId", L"Applications\\ovela.exe", HKEY_CURRENT_USER);
    pressAndAnswer(
        IDC_REGISTER, registerQuestion, IDOK,
        registerReport + L"\n\nWindows keeps opening .jpg with another program registered for them." + openWithHowTo);
    EXPECT_EQ(registryText(classesKey(L".jpg"), nullptr, HKEY_LOCAL_MACHINE), L"Ovela");
    EXPECT_EQ(registryText(classesKey(L".jpg"), nullptr, HKEY_CURRENT_USER), L"Other.Viewer");
}

TEST_F(OvelaAssociation, CancelChangesNothing) {
    pressAndAnswer(IDC_REGISTER, registerQuestion, IDCANCEL, L"");
    EXPECT_EQ(registryText(L"Ovela"), L"<no key>");
    expectExtension(L".jpg", L"jpegfile", L"<none>");
    expectExtension(L".bmp", L"Paint.Picture", L"<none>");

    setRegistryText(L".jpg", L"BeforeOvela", L"jpegfile");
    setRegistryText(L".jpg", nullptr, L"Ovela");
    pressAndAnswer(IDC_UNREGISTER, unregisterQuestion, IDCANCEL, L"");
    expectExtension(L".jpg", L"Ovela", L"jpegfile");
}

// A drop while a load shows its message box runs a nested load; when the outer load then fails,
// the nested picture must be released, not left in the control untracked.
TEST(OvelaDrop, DropDuringTheFatalErrorBoxLeavesNoPictureBehind) {
    TempFolder folder;
    const std::vector<uint8_t> png = pngFileStart();
    ASSERT_TRUE(writeFileBytes(folder.file(L"not.jpg"), png.data(), png.size()));
    ASSERT_TRUE(writeFileBytes(folder.file(L"good.bmp"), bmpFile(80, 60, pattern)));
    Ovela ovela;
    ASSERT_TRUE(startOvela(ovela, L""));
    ASSERT_TRUE(dropFiles(ovela.window, {folder.file(L"not.jpg")}));
    HWND box = waitForDialog(ovela.process.processId, L"JPEG Fatal Error");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(dropFiles(ovela.window, {folder.file(L"good.bmp")}));
    ASSERT_TRUE(waitForText(ovela.window, folder.file(L"good.bmp")));  // the nested load ran
    ASSERT_TRUE(windowWidthIs(ovela.window, 80));
    ASSERT_TRUE(answerMessageBox(box, IDOK));
    ASSERT_TRUE(waitForWindowGone(box));
    EXPECT_TRUE(waitUntil(
        [&] { return SendMessageW(controlById(ovela.window, IDC_PICTURE), STM_GETIMAGE, IMAGE_BITMAP, 0) == 0; }));
    // The viewer goes on working.
    ASSERT_TRUE(dropFiles(ovela.window, {folder.file(L"good.bmp")}));
    EXPECT_TRUE(clientEquals(ovela.window, expectedCapture(80, 60, pattern)));
    EXPECT_TRUE(isRunning(ovela.process));
}

// A picture that fails to load after one that showed: its path as title, the window keeps its
// place and size, and the earlier picture's pixels are gone, not left on the screen.
TEST(OvelaPicture, FailedLoadAfterAPictureShowsNoPicture) {
    TempFolder folder;
    TempFolder other;
    ASSERT_TRUE(writeFileBytes(folder.file(L"a.bmp"), bmpFile(300, 200, pattern)));
    ASSERT_TRUE(writeFileBytes(folder.file(L"b.gif"), std::string("a text file, no picture\r\n")));
    ASSERT_TRUE(writeFileBytes(other.file(L"foo.gif"), std::string("no GIF either")));
    const struct {
        const char* name;
        std::wstring failing;
        std::function<bool(HWND)> act;
    } cases[] = {
        {"right arrow onto a text file named .gif", folder.file(L"b.gif"),
         [](HWND window) { return postKey(window, VK_RIGHT); }},
        {"drop of a foo.gif that is no GIF", other.file(L"foo.gif"),
         [&](HWND window) { return dropFiles(window, {other.file(L"foo.gif")}); }},
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const Capture background = expectedCapture(300, 200, solid(rgb(GetRValue(face), GetGValue(face), GetBValue(face))));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Ovela ovela;
        ASSERT_TRUE(startOvela(ovela, folder.file(L"a.bmp")));
        ASSERT_TRUE(clientEquals(ovela.window, expectedCapture(300, 200, pattern)));
        ASSERT_TRUE(test.act(ovela.window));
        EXPECT_TRUE(waitForText(ovela.window, test.failing));
        EXPECT_TRUE(clientEquals(ovela.window, background));
        expectWindowAt(ovela.window, 362, 284, 300, 200);
    }
}

// Names outside the ANSI code page: Cyrillic, Greek, CJK and a character beyond the Basic
// Multilingual Plane (a surrogate pair in UTF-16).
const std::wstring wideFolderName = L"\u0444\u043e\u0442\u043e \u65e5\u672c \u03a9\u03bc\u03ad\u03b3\u03b1 \U0001F600";

struct WideFolder {
    TempFolder temp;
    std::wstring path = temp.path + L"\\" + wideFolderName;
    bool made = CreateDirectoryW(path.c_str(), nullptr) != 0;
    std::wstring file(const std::wstring& name) const { return path + L"\\" + name; }
};

TEST(OvelaWideNames, BmpGifAndJpegFromAWideFolderShowPixelForPixel) {
    WideFolder folder;
    ASSERT_TRUE(folder.made);
    GifImage image;
    image.width = 45;
    image.height = 31;
    image.minCodeSize = 4;
    image.indices = makeIndices(45, 31, 16, 7);
    GifFile gif;
    gif.screenWidth = 45;
    gif.screenHeight = 31;
    gif.globalTable = makeColourTable(16, 9);
    gif.images.push_back(image);
    const std::vector<uint8_t> gifBytes = makeGif(gif);
    const std::vector<uint8_t> jpegBytes = makeJpeg({52, 38, JpegKind::colour420});
    // The library's own decode, from a plain name, is the JPEG's expected picture.
    const std::string reference = writeTestFile("e2e-wide.jpg", jpegBytes);
    const LibraryDecode decoded = decodeWithLibrary(reference);
    std::remove(reference.c_str());
    ASSERT_TRUE(decoded.ok);

    const struct {
        const wchar_t* name;
        std::string bytes;
        Capture expected;
    } cases[] = {
        {L"\u041a\u0430\u0440\u0442\u0438\u043d\u043a\u0430.bmp", bmpFile(37, 23, pattern),
         expectedCapture(37, 23, pattern)},
        {L"b_\u65e5\u672c\u8a9e.gif", std::string(gifBytes.begin(), gifBytes.end()),
         gifCapture(image, gif.globalTable)},
        {L"\U0001F600 \u03a9.JPG", std::string(jpegBytes.begin(), jpegBytes.end()), jpegCapture(decoded)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.expected.width << "x" << test.expected.height);
        ASSERT_TRUE(writeFileBytes(folder.file(test.name), test.bytes));
        Ovela ovela;
        ASSERT_TRUE(startOvela(ovela, L"\"" + folder.file(test.name) + L"\""));
        EXPECT_TRUE(clientEquals(ovela.window, test.expected));
        EXPECT_EQ(windowText(ovela.window), L"Ovela");
        EXPECT_EQ(dialogsOf(ovela.process.processId, nullptr).size(), 1u);  // no message box
    }
}

// Only A to Z compare without case; everything else by UTF-16 code unit, so the character beyond
// the Basic Multilingual Plane (a high surrogate, D83D) comes before the full-width A (FF21).
TEST(OvelaWideNames, ArrowKeysStepInCodeUnitOrderWithTheFullPathAsTitle) {
    WideFolder folder;
    ASSERT_TRUE(folder.made);
    const struct {
        const wchar_t* name;
        int width;
    } order[] = {
        {L"a.bmp", 100},
        {L"b_\u65e5\u672c\u8a9e.bmp", 104},
        {L"\u03a9\u03bc\u03ad\u03b3\u03b1.bmp", 108},
        {L"\u0416.bmp", 112},
        {L"\u044f.bmp", 116},
        {L"\U0001F600.bmp", 120},
        {L"\uff21.bmp", 124},
    };
    for (const auto& picture : order) {
        ASSERT_TRUE(writeFileBytes(folder.file(picture.name), bmpFile(picture.width, 40, solid(rgb(0, 99, 0)))));
    }
    Ovela ovela;
    ASSERT_TRUE(startOvela(ovela, folder.file(order[3].name)));
    ASSERT_TRUE(windowWidthIs(ovela.window, 112));
    const struct {
        UINT key;
        size_t shown;
    } steps[] = {{VK_RIGHT, 4}, {VK_RIGHT, 5}, {VK_RIGHT, 6}, {VK_RIGHT, 0}, {VK_LEFT, 6},
                 {VK_LEFT, 5},  {VK_LEFT, 4},  {VK_LEFT, 3},  {VK_LEFT, 2},  {VK_LEFT, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "step to entry " << step.shown);
        ASSERT_TRUE(postKey(ovela.window, step.key));
        EXPECT_TRUE(waitForText(ovela.window, folder.file(order[step.shown].name)));
        EXPECT_TRUE(windowWidthIs(ovela.window, order[step.shown].width));
    }
}

TEST(OvelaWideNames, DroppedPictureShowsWithItsPathAsTitle) {
    WideFolder folder;
    ASSERT_TRUE(folder.made);
    const std::wstring picture = folder.file(L"\U0001F600\u65e5.bmp");
    ASSERT_TRUE(writeFileBytes(picture, bmpFile(90, 70, pattern)));
    Ovela ovela;
    ASSERT_TRUE(startOvela(ovela, L""));
    ASSERT_TRUE(dropFiles(ovela.window, {picture}));
    EXPECT_TRUE(waitForText(ovela.window, picture));
    EXPECT_TRUE(clientEquals(ovela.window, expectedCapture(90, 70, pattern)));
    EXPECT_FALSE(isSetupPanel(ovela.window));
}

class OvelaWideAssociation : public OvelaAssociation {
protected:
    // The program runs from a copy in a folder whose name the ANSI code page cannot hold.
    void SetUp() override {
        removeKeys();
        ASSERT_TRUE(folder.made);
        ASSERT_TRUE(CopyFileW(programPath(L"ovela.exe").c_str(), program.c_str(), FALSE));
        ASSERT_TRUE(startProgram(ovela.process, L"\"" + program + L"\""));
        ovela.window = waitForWindow(ovela.process.processId, {L"#32770", L"Ovela"});
        ASSERT_NE(ovela.window, nullptr);
    }
    // The copy can only be removed with its folder once it no longer runs.
    void TearDown() override {
        killProcess(ovela.process);
        OvelaAssociation::TearDown();
    }
    WideFolder folder;
    const std::wstring program = folder.file(L"ovela.exe");
};

TEST_F(OvelaWideAssociation, RegisteringWritesACommandThatStartsTheProgram) {
    pressAndAnswer(IDC_REGISTER, registerQuestion, IDOK, registerReport);
    const std::wstring command = registryText(L"Ovela\\shell\\open\\command");
    EXPECT_EQ(command, L"\"" + program + L"\" \"%1\"");
    EXPECT_EQ(registryText(L"Ovela\\DefaultIcon"), program + L",0");
    expectExtension(L".gif", L"Ovela", L"<none>");

    // The shell puts the picture's path where %1 stands and runs the command.
    const std::wstring picture = folder.file(L"\u0444\u043e\u0442\u043e \U0001F600.bmp");
    ASSERT_TRUE(writeFileBytes(picture, bmpFile(66, 44, pattern)));
    std::wstring opening = command;
    const size_t placeholder = opening.find(L"%1");
    ASSERT_NE(placeholder, std::wstring::npos);
    opening.replace(placeholder, 2, picture);
    Ovela opened;
    ASSERT_TRUE(startProgram(opened.process, opening));
    opened.window = waitForWindow(opened.process.processId, {L"#32770", L"Ovela"});
    ASSERT_NE(opened.window, nullptr);
    EXPECT_TRUE(clientEquals(opened.window, expectedCapture(66, 44, pattern)));
}

}  // namespace
