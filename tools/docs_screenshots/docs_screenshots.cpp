// Drives the three programs into the states the README shows and saves each window as a BMP file
// in the folder given on the command line; tools/screenshots turns them into docs/*.png.
//   docs_screenshots FOLDER     exit code 0 when all four pictures were written
#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "bmp_test_writer.h"
#include "e2e_driver.h"
#include "resource_ids.h"

using namespace e2e;

namespace {

// A window is photographed once it has been painted afresh and two captures agree.
bool captureSettled(HWND window, Capture& capture) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT frame{};
    if (!GetWindowRect(window, &frame)) return false;
    Capture previous;
    return waitUntil(
        [&] {
            const bool same = captureScreen(frame, capture) && !previous.pixels.empty() &&
                              countDifferentPixels(previous, capture) == 0;
            previous = capture;
            if (!same) Sleep(100);
            return same;
        },
        10000);
}

bool saveWindow(HWND window, const std::wstring& path) {
    Capture capture;
    if (!captureSettled(window, capture)) return false;
    return saveBmp(capture, path);
}

bool report(bool done, const char* what) {
    std::printf("%s: %s\n", what, done ? "written" : "FAILED");
    return done;
}

// An evening sea: a sky from orange to pale green, a low sun and diagonal waves.
uint32_t sunset(int x, int y) {
    constexpr int width = 480, horizon = 200;
    auto mix = [](int a, int b, double t) { return static_cast<uint32_t>(std::lround(a + (b - a) * t)); };
    if (y < horizon) {
        const double dx = x - width / 2.0, dy = y - 170.0;
        if (dx * dx + dy * dy <= 55.0 * 55.0) return rgb(255, 226, 120);
        const double t = y / double(horizon);
        return (mix(255, 190, t) << 16) | (mix(120, 214, t) << 8) | mix(60, 190, t);
    }
    const double t = (y - horizon) / 120.0;
    const bool crest = ((x + 3 * y) / 6) % 4 == 0;
    return (mix(30, 30, t) << 16) | (mix(60, 120, t) + (crest ? 12u : 0u)) << 8 |
           (mix(120, 170, t) + (crest ? 12u : 0u));
}

HWND startAndFind(Process& process, const std::wstring& program, const std::wstring& arguments,
                  const WindowFilter& filter, const StartOptions& options = {}) {
    if (!startProgram(process, commandLineFor(program, arguments), options)) return nullptr;
    return waitForWindow(process.processId, filter, 20000);
}

void closeProgram(Process& process, HWND window) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (!waitForExit(process, 10000)) killProcess(process);
}

bool ovelaSetupPanel(const std::wstring& folder) {
    Process ovela;
    HWND window = startAndFind(ovela, L"ovela.exe", L"", {L"#32770", L"Ovela"});
    const bool done = window && saveWindow(window, folder + L"\\ovela-setup.bmp");
    if (window) closeProgram(ovela, window);
    return done;
}

bool ovelaPicture(const std::wstring& folder) {
    const std::wstring pictures = L"C:\\Pictures";
    CreateDirectoryW(pictures.c_str(), nullptr);
    const std::wstring picture = pictures + L"\\sunset.bmp";
    if (!writeFileBytes(picture, bmpFile(480, 320, sunset))) return false;
    Process ovela;
    HWND window = startAndFind(ovela, L"ovela.exe", L"\"" + picture + L"\"", {L"#32770", L"Ovela"});
    // Shown once the window has the picture's size and its pixels.
    Capture shown;
    const bool done = window &&
                      waitUntil(
                          [&] {
                              RECT frame{};
                              GetWindowRect(window, &frame);
                              return frame.right - frame.left == 480 && captureScreen(frame, shown) &&
                                     pixelAt(shown, 240, 170) == sunset(240, 170);
                          },
                          20000) &&
                      saveWindow(window, folder + L"\\ovela-picture.bmp");
    if (window) closeProgram(ovela, window);
    removeTree(pictures);
    return done;
}

int rowCount(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

bool seamwrightAfterAJoin(const std::wstring& folder) {
    // The program keeps its settings file next to itself: a copy of its own, with the defaults.
    TempFolder programFolder;
    const std::wstring program = programFolder.file(L"seamwright.exe");
    if (!CopyFileW(programPath(L"seamwright.exe").c_str(), program.c_str(), FALSE)) return false;
    const std::wstring videos = L"C:\\Videos";
    CreateDirectoryW(videos.c_str(), nullptr);
    const int sizes[] = {1 << 20, 1 << 20, 1 << 20, 317440};
    uint32_t state = 12345;
    for (int k = 0; k < 4; ++k) {
        std::string bytes(static_cast<size_t>(sizes[k]), '\0');
        for (char& byte : bytes) byte = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
        writeFileBytes(videos + L"\\holiday.mkv.00" + std::to_wstring(k + 1), bytes);
    }
    Process seamwright;
    bool done = false;
    if (startProgram(seamwright, L"\"" + program + L"\" \"" + videos + L"\\holiday.mkv.001\"")) {
        HWND dialog = waitForDialog(seamwright.processId, L"Seamwright 1.3.0", nullptr, 20000);
        HWND list = dialog ? controlById(dialog, IDC_PART_LIST) : nullptr;
        if (list && waitUntil([&] { return rowCount(list) == 4; })) {
            sendCommand(dialog, IDM_CLEAR_AFTER_JOIN);  // keep the list after the join
            sendCommand(dialog, IDM_DISABLE_HASH);      // show the hash group
            SendMessageW(controlById(dialog, IDC_CRC_CHECK), BM_CLICK, 0, 0);
            SendMessageW(controlById(dialog, IDC_MD5_CHECK), BM_CLICK, 0, 0);
            HWND status = controlById(dialog, IDC_STATUS);
            const std::wstring joined = L"Files joined successfully!";
            // The success message reverts after two seconds: photographed while it shows.
            for (int attempt = 0; attempt < 5 && !done; ++attempt) {
                DeleteFileW((videos + L"\\holiday.mkv").c_str());
                postCommand(dialog, IDC_JOIN);
                Capture capture;
                done = waitForText(status, joined, 20000) && waitForText(controlById(dialog, IDC_JOIN), L"Join") &&
                       captureSettled(dialog, capture) && windowText(status) == joined &&
                       saveBmp(capture, folder + L"\\seamwright.bmp");
                if (!done) waitForText(status, L"Ready", 10000);
            }
        }
        if (dialog) closeProgram(seamwright, dialog);
    }
    removeTree(videos);
    return done;
}

bool promptelCountdown(const std::wstring& folder) {
    StartOptions options;
    options.console = ConsoleMode::newConsole;
    Process promptel;
    HWND box = startAndFind(promptel, L"promptel.exe",
                            L"\"Backup\" \"Start the backup of your documents now?\" \"&Yes ($);&No\" /DB=1 /TM=30",
                            {L"PromptelBox", L"Backup"}, options);
    HWND yes = box ? controlById(box, 1) : nullptr;
    const bool done = yes && waitForText(yes, L"&Yes (28)", 10000) && saveWindow(box, folder + L"\\promptel.bmp");
    if (box) {
        PostMessageW(box, WM_CLOSE, 0, 0);
        if (!waitForExit(promptel, 10000)) killProcess(promptel);
    }
    return done;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: docs_screenshots FOLDER\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    bool all = report(ovelaSetupPanel(folder), "ovela-setup");
    all = report(ovelaPicture(folder), "ovela-picture") && all;
    all = report(seamwrightAfterAJoin(folder), "seamwright") && all;
    all = report(promptelCountdown(folder), "promptel") && all;
    return all ? 0 : 1;
}
