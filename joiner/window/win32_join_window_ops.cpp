// The worker's bridge to the window: each operation the join asks for, carried out on the
// window's thread.
#include "full_path.h"
#include "win32_joiner_window.h"

#include <commctrl.h>

JoinWindowOps joinWindowOps(JoinerWindow& window) {
    JoinerWindow* w = &window;
    JoinWindowOps ops;
    ops.readOptions = [w] {
        JoinOptions options;
        runOnWindowThread(*w, [&] { options = readOptions(*w); });
        return options;
    };
    ops.readOutputPath = [w] {
        std::wstring path;
        runOnWindowThread(*w, [&] {
            // A typed relative name is taken against the current folder now, and shown as such; one
            // without a full form stays as typed, and the join refuses it.
            const std::wstring typed = textOf(w->outputBox);
            const std::wstring full = fullPathOf(typed);
            path = full.empty() ? typed : full;
            if (path != typed) SetWindowTextW(w->outputBox, path.c_str());
        });
        return path;
    };
    ops.showStatus = [w](const std::wstring& text, std::uint32_t colour, bool timed) {
        runOnWindowThread(*w, [&] { showStatus(*w, text, colour, timed); });
    };
    ops.resetStatus = [w] { runOnWindowThread(*w, [&] { resetStatus(*w); }); };
    ops.setStatusText = [w](const std::wstring& text) { runOnWindowThread(*w, [&] { setStatusText(*w, text); }); };
    ops.setControlsIdle = [w](bool idle) {
        runOnWindowThread(*w, [&] {
            // The worker asks for idle controls last; cleared here on the window's thread, the
            // flag never says a join runs once the button reads "Join" again, so a close or a
            // new join right after it is taken as the user means it.
            if (idle) joinTurnedIdle(w->join, GetTickCount());
            setControlsIdle(*w, idle);
            // While a join runs, logging off or shutting down shows why the program would rather
            // finish; if the session ends anyway, WM_ENDSESSION stops the join and cleans up.
            if (idle) {
                ShutdownBlockReasonDestroy(w->hwnd);
            } else {
                ShutdownBlockReasonCreate(w->hwnd,
                                          L"Joining files. If Windows ends now, the join stops and its "
                                          L"unfinished output is removed or cut back.");
            }
        });
    };
    ops.setProgress = [w](std::uint32_t permille) {
        runOnWindowThread(*w, [&] { SendMessageW(w->progressBar, PBM_SETPOS, permille, 0); });
    };
    ops.setCrcText = [w](const std::wstring& text) {
        runOnWindowThread(*w, [&] { SetWindowTextW(w->crcBox, text.c_str()); });
    };
    ops.setMd5Text = [w](const std::wstring& text) {
        runOnWindowThread(*w, [&] { SetWindowTextW(w->md5Box, text.c_str()); });
    };
    ops.redrawList = [w] {
        runOnWindowThread(*w, [&] {
            fitStatusColumn(*w);
            redrawRows(*w);
        });
    };
    ops.setTaskbarState = [w](TaskbarState state) { runOnWindowThread(*w, [&] { setTaskbarState(*w, state); }); };
    ops.setTaskbarValue = [w](std::uint32_t permille) {
        runOnWindowThread(*w, [&] { setTaskbarValue(*w, permille); });
    };
    ops.removeAllForced = [w] {
        runOnWindowThread(*w, [&] { onListCommand(*w, [](ListWindow& list) { removeAll(list, true); }); });
    };
    ops.closeWindow = [w] { PostMessageW(w->hwnd, WM_CLOSE, 0, 0); };
    // Modal to the main window that owns it; the worker waits for the answer.
    ops.messageBox = [w](const std::wstring& text, const std::wstring& caption, std::uint32_t style, bool ownedByMain) {
        int answer = 0;
        runOnWindowThread(*w, [&] {
            if (w->sessionEnding) return;
            answer = MessageBoxW(ownedByMain ? w->hwnd : nullptr, text.c_str(), caption.c_str(), style);
        });
        return answer;
    };
    // The worker makes the shell calls itself: the window's thread would be inside our sent message.
    ops.shellOpen = [w](const std::wstring& file, const std::wstring& parameters) {
        return shellExecute(w->hwnd, file, parameters);
    };
    ops.recycleFiles = [](const std::wstring& paths) { return recycleToBin(paths); };
    ops.runOnWindowThread = [w](const std::function<void()>& operation) { runOnWindowThread(*w, operation); };
    return ops;
}
