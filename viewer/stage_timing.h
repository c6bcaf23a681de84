#pragma once

// Where the time of showing one picture goes: recorded only in the timing build of the viewer
// (VIEWER_STAGE_TIMING) and appended as one line to the file that OVELA_TIMING_LOG names, for
// the time-to-picture benchmark. In the shipped program every call is empty.
enum class PictureStage { decode, deviceBitmap, fitScale, show, count };

#ifdef VIEWER_STAGE_TIMING
void startStageTiming();
// The time since the previous mark counts for `stage`.
void endStage(PictureStage stage);
void writeStageTimes();
#else
inline void startStageTiming() {}
inline void endStage(PictureStage) {}
inline void writeStageTimes() {}
#endif
