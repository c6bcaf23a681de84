// The engine names Win32 values without including Windows headers; this checks them against the headers.
#include "window_words.h"

#include <windows.h>
#include <shobjidl.h>

static_assert(StatusRed == RGB(255, 0, 0) && StatusBlue == RGB(0, 0, 255) && StatusBlack == RGB(0, 0, 0));
static_assert(BoxYesNo == MB_YESNO && BoxIconError == MB_ICONERROR && BoxIconQuestion == MB_ICONQUESTION);
static_assert(BoxIconWarning == MB_ICONWARNING && BoxIconInformation == MB_ICONINFORMATION);
static_assert(BoxDefaultButton2 == MB_DEFBUTTON2 && BoxTopmost == MB_TOPMOST && BoxAnswerYes == IDYES);
static_assert(static_cast<int>(TaskbarState::NoProgress) == TBPF_NOPROGRESS);
static_assert(static_cast<int>(TaskbarState::Indeterminate) == TBPF_INDETERMINATE);
