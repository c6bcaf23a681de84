// Time to picture: from starting ovela.exe with a large picture until its picture window shows
// it, against a start with a tiny picture in the same run, and against decoding the same file in
// this process. Per picture it prints
//   ratio = decode time / (time to picture - tiny-picture start)
// so 1.0 means that nothing but decoding costs the user time. With the timing build of the
// viewer next to the programs (ovela_timing.exe) it also prints where the time went, stage by
// stage, and the viewer's peak memory.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bmp_test_writer.h"
#include "e2e_driver.h"
#include "gif_decoder.h"
#include "gif_test_writer.h"
#include "jpeg_decoder.h"
#include "jpeg_test_writer.h"
#include "resource.h"

namespace {

constexpr int rounds = 5;
// The turned photo against the unturned one: enough rounds that no few launches decide the ratio.
constexpr int turnedRounds = 13;
// Held-key stepping, ten decodes a run: fewer rounds, each one with and one without decoding ahead.
constexpr int heldKeyRounds = 7;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string narrow(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    return out;
}

struct Launch {
    bool shown = false;
    double milliseconds = 0;
    size_t peakWorkingSet = 0;
};

// The picture window is up when the picture control is visible in a visible top-level window
// of the process.
HWND shownPictureWindow(DWORD processId) {
    for (HWND window : e2e::topLevelWindows(processId)) {
        HWND control = GetDlgItem(window, IDC_PICTURE);
        if (control && IsWindowVisible(control)) return window;
    }
    return nullptr;
}

Launch launchUntilShown(const std::wstring& program, const std::wstring& picture) {
    Launch launch;
    e2e::Process process;
    const auto start = Clock::now();
    if (!e2e::startProgram(process, L"\"" + program + L"\" \"" + picture + L"\"")) return launch;
    HWND window = nullptr;
    while (!window && millisecondsSince(start) < 60000 && e2e::isRunning(process)) {
        window = shownPictureWindow(process.processId);
        if (!window) Sleep(1);
    }
    if (!window) return launch;
    // Painted: a message round trip after the show returns once the window has handled its paint.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &ignored);
    launch.milliseconds = millisecondsSince(start);
    launch.shown = true;
    PROCESS_MEMORY_COUNTERS counters{};
    if (GetProcessMemoryInfo(process.handle.get(), &counters, sizeof counters)) {
        launch.peakWorkingSet = counters.PeakWorkingSetSize;
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (!e2e::waitForExit(process, 10000)) e2e::killProcess(process);
    return launch;
}

// The picture's start and a tiny-picture start in turn, round by round, so that both meet the
// same machine load: the median of the picture's times and of the differences, peak memory of
// the last round.
struct Comparison {
    Launch launch;
    double beyondTinyStart = 0;
};

Comparison compareWithTinyStart(const std::wstring& program, const std::wstring& picture, const std::wstring& tiny) {
    std::vector<double> times;
    std::vector<double> differences;
    Comparison comparison;
    for (int round = 0; round < rounds; ++round) {
        const Launch tinyLaunch = launchUntilShown(program, tiny);
        comparison.launch = launchUntilShown(program, picture);
        if (!tinyLaunch.shown || !comparison.launch.shown) {
            comparison.launch.shown = false;
            return comparison;
        }
        times.push_back(comparison.launch.milliseconds);
        differences.push_back(comparison.launch.milliseconds - tinyLaunch.milliseconds);
    }
    comparison.launch.milliseconds = median(times);
    comparison.beyondTinyStart = std::max(median(differences), 0.001);
    return comparison;
}

// A figure over rounds: its median and the lowest and highest round.
struct Spread {
    double median = 0;
    double lowest = 0;
    double highest = 0;
};

Spread spreadOf(const std::vector<double>& values) {
    return {median(values), *std::min_element(values.begin(), values.end()),
            *std::max_element(values.begin(), values.end())};
}

// Two pictures started in turn over many rounds, the one that goes first alternating, so that a
// launch's spread of tens of percent and the load of the moment meet both alike: each one's times
// and the rounds' ratios second / first.
struct PairedLaunches {
    bool shown = false;
    Spread first;
    Spread second;
    Spread ratio;
};

PairedLaunches pairedLaunches(const std::wstring& program, const std::wstring& first, const std::wstring& second,
                              int roundCount) {
    PairedLaunches paired;
    std::vector<double> firstTimes;
    std::vector<double> secondTimes;
    std::vector<double> ratios;
    for (int round = 0; round < roundCount; ++round) {
        const bool firstGoesFirst = round % 2 == 0;
        const Launch early = launchUntilShown(program, firstGoesFirst ? first : second);
        const Launch late = launchUntilShown(program, firstGoesFirst ? second : first);
        if (!early.shown || !late.shown) return paired;
        const Launch& a = firstGoesFirst ? early : late;
        const Launch& b = firstGoesFirst ? late : early;
        firstTimes.push_back(a.milliseconds);
        secondTimes.push_back(b.milliseconds);
        ratios.push_back(b.milliseconds / a.milliseconds);
    }
    paired.first = spreadOf(firstTimes);
    paired.second = spreadOf(secondTimes);
    paired.ratio = spreadOf(ratios);
    paired.shown = true;
    return paired;
}

// Starts the viewer on the first photo, then presses Right `steps` times, after `pauseMs` each
// time (all at once with no pause). A step is done when the title names its photo: the title
// is read with a sent message, which the window's thread answers only between messages, so not
// before the picture is shown.
struct Stepping {
    bool done = false;
    std::vector<double> stepMs;  // key to picture, with a pause
    double allMs = 0;            // first key to last picture
    size_t peakWorkingSet = 0;
};

// Ten decodes of a large photo in a row can take minutes on a loaded machine.
bool waitForTitle(HWND window, const std::wstring& title, const e2e::Process& process) {
    const auto start = Clock::now();
    while (e2e::windowText(window) != title) {
        if (millisecondsSince(start) > 600000 || !e2e::isRunning(process)) return false;
    }
    return true;
}

Stepping stepThrough(const std::wstring& program, const std::vector<std::wstring>& photos, int steps, DWORD pauseMs) {
    Stepping stepping;
    e2e::Process process;
    const auto started = Clock::now();
    if (!e2e::startProgram(process, L"\"" + program + L"\" \"" + photos[0] + L"\"")) return stepping;
    HWND window = nullptr;
    while (!window && millisecondsSince(started) < 60000 && e2e::isRunning(process)) {
        window = shownPictureWindow(process.processId);
        if (!window) Sleep(1);
    }
    if (!window) return stepping;
    const auto first = Clock::now();
    bool shown = true;
    for (int step = 1; step <= steps && shown; ++step) {
        if (pauseMs > 0) {
            Sleep(pauseMs);
            const auto key = Clock::now();
            shown =
                e2e::postKey(window, VK_RIGHT) && waitForTitle(window, photos[size_t(step) % photos.size()], process);
            stepping.stepMs.push_back(millisecondsSince(key));
        } else {
            shown = e2e::postKey(window, VK_RIGHT);
        }
    }
    if (shown && pauseMs == 0) shown = waitForTitle(window, photos[size_t(steps) % photos.size()], process);
    stepping.allMs = millisecondsSince(first);
    PROCESS_MEMORY_COUNTERS counters{};
    if (GetProcessMemoryInfo(process.handle.get(), &counters, sizeof counters)) {
        stepping.peakWorkingSet = counters.PeakWorkingSetSize;
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (!e2e::waitForExit(process, 10000)) e2e::killProcess(process);
    stepping.done = shown;
    return stepping;
}

double medianOf(const std::function<bool()>& work) {
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        if (!work()) return -1;
        times.push_back(millisecondsSince(start));
    }
    return median(times);
}

// Stage times the timing build appends to its log, one line per shown picture.
std::string readStageLog(const std::wstring& path) {
    std::string text = e2e::readFileBytes(path).value_or("");
    DeleteFileW(path.c_str());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t lastLine = text.rfind('\n');
    return lastLine == std::string::npos ? text : text.substr(lastLine + 1);
}

struct Picture {
    const char* name;
    std::wstring path;
    std::function<bool()> decode;  // the same file decoded in this process
};

bool readWholeFile(const std::wstring& path) { return e2e::readFileBytes(path, size_t(1) << 30).has_value(); }

}  // namespace

// With the argument held-key only the held-key stepping line is measured, with turned only the
// turned photo against the unturned one.
int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    const bool heldKeyOnly = only == "held-key";
    const bool turnedOnly = only == "turned";
    const std::wstring folder = e2e::testFolder();
    const std::wstring viewer = folder + L"..\\bin\\ovela.exe";
    const std::wstring timingViewer = folder + L"..\\bin\\ovela_timing.exe";
    if (!e2e::fileExists(viewer)) {
        fprintf(stderr, "time to picture: %s is missing\n", narrow(viewer).c_str());
        return 1;
    }
    e2e::TempFolder temp;

    const std::wstring tiny = temp.file(L"tiny.bmp");
    e2e::writeFileBytes(tiny, bmpFile(100, 100, noisyPixel));

    const std::wstring jpeg = temp.file(L"large.jpg");
    const std::vector<uint8_t> jpegBytes = makeJpeg({6000, 4000, JpegKind::colour420, 90});
    e2e::writeFileBytes(jpeg, jpegBytes.data(), jpegBytes.size());

    const std::wstring turnedJpeg = temp.file(L"turned.jpg");
    const std::vector<uint8_t> turnedBytes = withApp1Segment(jpegBytes, exifOrientationSegment(6, false));
    e2e::writeFileBytes(turnedJpeg, turnedBytes.data(), turnedBytes.size());

    const std::wstring gifPath = temp.file(L"large.gif");
    const std::vector<uint8_t> gifBytes = makeGif(singlePictureGif(4000, 3000, 256, 77));
    e2e::writeFileBytes(gifPath, gifBytes.data(), gifBytes.size());

    const std::wstring bmp = temp.file(L"large.bmp");
    e2e::writeFileBytes(bmp, bmpFile(4000, 3000, noisyPixel));

    const std::string jpegName = narrow(jpeg);
    const std::string gifName = narrow(gifPath);
    const std::vector<Picture> pictures = {
        {"JPEG 6000x4000", jpeg,
         [&] {
             DecodedImage image;
             return decodeJpegFile(jpegName.c_str(), image, JpegMessages{}) == JpegResult::decoded;
         }},
        {"GIF 4000x3000 256 colours", gifPath,
         [&] {
             DecodedImage image;
             return decodeGifFile(gifName.c_str(), image) == gifDecoded;
         }},
        // A BMP has no decoder of ours: reading the file is the least any viewer does.
        {"BMP 4000x3000 24-bit", bmp, [&] { return readWholeFile(bmp); }},
    };

    const Launch tinyLaunch = launchUntilShown(viewer, tiny);
    if (!tinyLaunch.shown) {
        fprintf(stderr, "time to picture: the tiny picture was not shown\n");
        return 1;
    }
    printf("tiny 100x100 BMP start: peak working set %.1f MiB\n", tinyLaunch.peakWorkingSet / 1048576.0);
    const bool timingBuild = e2e::fileExists(timingViewer);
    const std::wstring stageLog = temp.file(L"stages.log");
    if (timingBuild) SetEnvironmentVariableW(L"OVELA_TIMING_LOG", stageLog.c_str());

    int status = 0;
    for (const Picture& picture : heldKeyOnly || turnedOnly ? std::vector<Picture>{} : pictures) {
        const Comparison comparison = compareWithTinyStart(viewer, picture.path, tiny);
        const Launch& launch = comparison.launch;
        const double decode = medianOf(picture.decode);
        if (!launch.shown || decode < 0) {
            fprintf(stderr, "time to picture: %s was not shown or not decoded\n", picture.name);
            status = 1;
            continue;
        }
        printf(
            "%s: time to picture %.0f ms, beyond a tiny-picture start %.0f ms, decode %.0f ms, "
            "peak working set %.1f MiB, ratio=%.2f\n",
            picture.name, launch.milliseconds, comparison.beyondTinyStart, decode, launch.peakWorkingSet / 1048576.0,
            decode / comparison.beyondTinyStart);
        if (timingBuild) {
            DeleteFileW(stageLog.c_str());
            const Launch timed = launchUntilShown(timingViewer, picture.path);
            if (timed.shown) printf("  stages: %s\n", readStageLog(stageLog).c_str());
        }
        fflush(stdout);
    }

    const PairedLaunches turnedLaunches =
        heldKeyOnly ? PairedLaunches{} : pairedLaunches(viewer, jpeg, turnedJpeg, turnedRounds);
    if (turnedLaunches.shown) {
        // The decode alone in this process, the two files in turn: what the turn costs without a launch around it.
        const std::string turnedName = narrow(turnedJpeg);
        std::vector<double> unturnedDecodes;
        std::vector<double> turnedDecodes;
        for (int round = 0; round < rounds; ++round) {
            for (const std::string* name : {&jpegName, &turnedName}) {
                const auto start = Clock::now();
                DecodedImage image;
                if (decodeJpegFile(name->c_str(), image, JpegMessages{}) != JpegResult::decoded) status = 1;
                (name == &jpegName ? unturnedDecodes : turnedDecodes).push_back(millisecondsSince(start));
            }
        }
        const Spread& unturned = turnedLaunches.first;
        const Spread& turned = turnedLaunches.second;
        printf(
            "JPEG 6000x4000 turned a quarter (EXIF orientation 6) against unturned, %s edition, %d rounds: time to "
            "picture %.0f ms (%.0f-%.0f) against %.0f ms (%.0f-%.0f), turned/unturned %.2f (rounds %.2f-%.2f, "
            "goal <= 1.15), decode alone %.0f ms against %.0f ms, ratio=%.2f\n",
            sizeof(void*) == 4 ? "32-bit" : "64-bit", turnedRounds, turned.median, turned.lowest, turned.highest,
            unturned.median, unturned.lowest, unturned.highest, turnedLaunches.ratio.median,
            turnedLaunches.ratio.lowest, turnedLaunches.ratio.highest, median(turnedDecodes), median(unturnedDecodes),
            1 / turnedLaunches.ratio.median);
        if (timingBuild) {
            DeleteFileW(stageLog.c_str());
            if (launchUntilShown(timingViewer, turnedJpeg).shown)
                printf("  stages: %s\n", readStageLog(stageLog).c_str());
        }
    } else if (!heldKeyOnly) {
        fprintf(stderr, "time to picture: the turned JPEG was not shown\n");
        status = 1;
    }
    fflush(stdout);
    if (turnedOnly) return status;

    // Ten photos alone in a folder of their own.
    const std::wstring stepFolder = temp.file(L"steps");
    CreateDirectoryW(stepFolder.c_str(), nullptr);
    std::vector<std::wstring> photos;
    for (int i = 0; i < 10; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"\\photo%02d.jpg", i);
        photos.push_back(stepFolder + name);
        e2e::writeFileBytes(photos.back(), jpegBytes.data(), jpegBytes.size());
    }
    const double decode = heldKeyOnly ? 0 : medianOf([&] {
        DecodedImage image;
        return decodeJpegFile(jpegName.c_str(), image, JpegMessages{}) == JpegResult::decoded;
    });
    const DWORD pause = DWORD(3 * decode) + 200;
    std::vector<double> stepTimes;
    std::vector<double> startTimes;
    size_t steppingPeak = 0;
    size_t onePeak = 0;
    for (int round = 0; round < (heldKeyOnly ? 0 : 3); ++round) {
        const Launch start = launchUntilShown(viewer, photos[1]);
        const Stepping stepping = stepThrough(viewer, photos, 10, pause);
        if (!start.shown || !stepping.done) {
            fprintf(stderr, "time to picture: stepping through the photos failed\n");
            return 1;
        }
        startTimes.push_back(start.milliseconds);
        stepTimes.insert(stepTimes.end(), stepping.stepMs.begin(), stepping.stepMs.end());
        steppingPeak = std::max(steppingPeak, stepping.peakWorkingSet);
        onePeak = std::max(onePeak, start.peakWorkingSet);
    }
    if (!heldKeyOnly) {
        const double step = median(stepTimes);
        const double start = median(startTimes);
        printf(
            "stepping through ten JPEG 6000x4000 with a %lu ms pause: arrow key to picture %.1f ms (slowest %.1f ms), "
            "fresh start's time to picture %.0f ms, step/start %.3f (goal <= 0.15), ratio=%.2f\n",
            static_cast<unsigned long>(pause), step, *std::max_element(stepTimes.begin(), stepTimes.end()), start,
            step / start, start / step);
        printf(
            "peak working set stepping %.1f MiB, showing one %.1f MiB, stepping/one %.2f (goal <= 2.2), ratio=%.2f\n",
            steppingPeak / 1048576.0, onePeak / 1048576.0, double(steppingPeak) / double(onePeak),
            double(onePeak) / double(steppingPeak));
        fflush(stdout);
    }

    const std::wstring withoutAhead = folder + L"..\\bin\\ovela_without_ahead.exe";
    if (e2e::fileExists(withoutAhead)) {
        std::vector<double> withTimes;
        std::vector<double> withoutTimes;
        std::vector<double> ratios;
        for (int round = 0; round < heldKeyRounds; ++round) {
            // The one that goes first alternates, so that neither always meets the other's after-effects.
            const bool withFirst = round % 2 == 0;
            const Stepping early = stepThrough(withFirst ? viewer : withoutAhead, photos, 10, 0);
            const Stepping late = stepThrough(withFirst ? withoutAhead : viewer, photos, 10, 0);
            if (!early.done || !late.done) {
                fprintf(stderr, "time to picture: held-key stepping failed\n");
                return 1;
            }
            const Stepping& with = withFirst ? early : late;
            const Stepping& without = withFirst ? late : early;
            withTimes.push_back(with.allMs);
            withoutTimes.push_back(without.allMs);
            ratios.push_back(with.allMs / without.allMs);
        }
        const Spread with = spreadOf(withTimes);
        const Spread without = spreadOf(withoutTimes);
        const Spread ratio = spreadOf(ratios);
        printf(
            "held key, ten steps at once, %d rounds: %.0f ms (%.0f-%.0f) decoding ahead, %.0f ms (%.0f-%.0f) without, "
            "with/without %.2f (rounds %.2f-%.2f, goal <= 1.0), ratio=%.2f\n",
            heldKeyRounds, with.median, with.lowest, with.highest, without.median, without.lowest, without.highest,
            ratio.median, ratio.lowest, ratio.highest, 1 / ratio.median);
    }
    return status;
}
