#include "stage_timing.h"

#include <windows.h>

#include <cstdio>

namespace {

LARGE_INTEGER lastMark{};
double stageMilliseconds[int(PictureStage::count)] = {};

double millisecondsSinceLastMark() {
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    const double spent = double(now.QuadPart - lastMark.QuadPart) * 1000.0 / double(frequency.QuadPart);
    lastMark = now;
    return spent;
}

}  // namespace

void startStageTiming() {
    for (double& stage : stageMilliseconds) stage = 0;
    millisecondsSinceLastMark();
}

void endStage(PictureStage stage) { stageMilliseconds[int(stage)] += millisecondsSinceLastMark(); }

void writeStageTimes() {
    wchar_t path[1024];
    const DWORD length = GetEnvironmentVariableW(L"OVELA_TIMING_LOG", path, 1024);
    if (length == 0 || length >= 1024) return;
    FILE* log = _wfopen(path, L"a");
    if (!log) return;
    fprintf(log, "decode %.1f ms, device bitmap %.1f ms, fit/scale %.1f ms, show %.1f ms\n",
            stageMilliseconds[int(PictureStage::decode)], stageMilliseconds[int(PictureStage::deviceBitmap)],
            stageMilliseconds[int(PictureStage::fitScale)], stageMilliseconds[int(PictureStage::show)]);
    fclose(log);
}
