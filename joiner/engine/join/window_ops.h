#pragma once
// What the join needs of the main window. The worker thread calls these; the real window carries
// each one out on its own thread (and returns when it is done), tests record them.
#include "join_options.h"
#include "window_words.h"

#include <cstdint>
#include <functional>
#include <string>

struct JoinWindowOps {
    // The options as the controls show them at this moment.
    std::function<JoinOptions()> readOptions;
    // Text of the output path field.
    std::function<std::wstring()> readOutputPath;
    std::function<void(const std::wstring& text, std::uint32_t colour, bool timed)> showStatus;
    std::function<void()> resetStatus;
    // Sets the status text only; colour and any running timeout stay.
    std::function<void(const std::wstring& text)> setStatusText;
    // With idle true it also clears the join's joinRunning, on the window's thread: the last thing
    // a join asks of the window.
    std::function<void(bool idle)> setControlsIdle;
    std::function<void(std::uint32_t permille)> setProgress;
    std::function<void(const std::wstring& text)> setCrcText;
    std::function<void(const std::wstring& text)> setMd5Text;
    // Redraws every row of the list view and updates it at once.
    std::function<void()> redrawList;
    std::function<void(TaskbarState state)> setTaskbarState;
    std::function<void(std::uint32_t permille)> setTaskbarValue;
    // Empties the list view, the part list and the output path field, even while a join runs.
    std::function<void()> removeAllForced;
    // Posts WM_CLOSE to the main window.
    std::function<void()> closeWindow;
    // A message box owned by the main window (ownedByMain) or without owner; returns the answer.
    std::function<int(const std::wstring& text, const std::wstring& caption, std::uint32_t style, bool ownedByMain)>
        messageBox;
    // ShellExecuteExW (main window, default verb, file, parameters or none, no folder, SW_SHOWNORMAL),
    // waiting for the launch; false when it was refused or failed (the join then says so).
    std::function<bool(const std::wstring& file, const std::wstring& parameters)> shellOpen;
    // One SHFileOperationW FO_DELETE request, no owner, FOF_ALLOWUNDO | FOF_NOCONFIRMATION |
    // FOF_WANTNUKEWARNING; the paths each end with a NUL and one more NUL follows the last. False
    // when it was refused, failed or not carried out to its end.
    std::function<bool(const std::wstring& nulSeparatedPaths)> recycleFiles;
    // Runs an operation on the window's thread and returns when it is done (none: runs it at once).
    std::function<void(const std::function<void()>& operation)> runOnWindowThread;
};
