#pragma once
#include <windows.h>

#include "decode_ahead.h"
#include "folder_list.h"
#include "wide_text.h"

// The viewer's one state record.
struct ViewerState {
    HINSTANCE instance = nullptr;
    WideText pictureArgument;          // the command line after the program name
    HWND mainWindow = nullptr;         // the setup panel, later the picture window
    HBITMAP currentPicture = nullptr;  // shown by IDC_PICTURE; owned here
    wchar_t dropBuffer[1000] = {};     // the first dropped file's name
    FolderList folderList;
    StepDirection lastStep = StepDirection::Forward;  // the next picture is decoded ahead this way
    DecodeAhead decodeAhead;
};

extern ViewerState viewerState;

// Loads the picture at `path` (quotes allowed), fits it to the screen and shows it centred in
// the borderless window. With moveCursor the mouse moves onto the window while loading.
bool showPicture(HWND window, const WideText& path, bool moveCursor);

// The window moved to a monitor of another DPI (WM_DPICHANGED): a picture keeps its device
// pixels unless it no longer fits that monitor; the setup panel takes the suggested rectangle.
INT_PTR onDpiChanged(HWND window, const RECT& suggested);

// Lets go of the shown picture and empties the picture control.
void releaseCurrentPicture(HWND window);

// The setup panel's association buttons: ask, change the registry, report.
void registerFileTypes(HWND owner);
void unregisterFileTypes(HWND owner);
