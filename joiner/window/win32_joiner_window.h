#pragma once
// The joiner's one window object and the operations its dialog procedure routes messages to.
#include "join_thread.h"
#include "list_commands.h"
#include "part_discovery.h"
#include "status_line.h"
#include "worker_handoff.h"

#include <windows.h>

#include <shellapi.h>
#include <shobjidl.h>

#include <functional>
#include <string>

struct JoinerWindow {
    HWND hwnd = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;  // the title bar's and the taskbar's, at the window's DPI
    HICON smallIcon = nullptr;
    int dpi = 96;  // the window's, which every size set in pixels follows
    HMENU menu = nullptr;
    HWND tooltip = nullptr;
    std::wstring tipText;  // text shown for a list row
    HWND listView = nullptr;
    HWND appendBox = nullptr;
    HWND outputBox = nullptr;
    HWND browseButton = nullptr;
    HWND joinButton = nullptr;
    HWND progressBar = nullptr;
    HWND crcBox = nullptr;
    HWND md5Box = nullptr;
    HWND statusLine = nullptr;
    StatusLine status;
    HFONT statusFont = nullptr;
    PartList parts;
    // joinRunning, stopRequested and the worker thread; join.parts is parts.
    JoinState join;
    WNDPROC listViewProc = nullptr;
    OutputPathMemory outputPath;  // savedOutputPath
    // The worker's requests to this thread, each with its own completion (none ready: the worker
    // runs them itself).
    WorkerHandoff handoff;
    bool handoffReady = false;
    bool closing = false;        // the window waits for a stopped join before it closes
    bool sessionEnding = false;  // the session ends: no question is shown any more

    // Tooltip tracking over the list view.
    bool tracking = false;
    bool hoveredOnce = false;
    DWORD lastMouseX = 0xFFFFFFFF;
    DWORD lastMouseY = 0xFFFFFFFF;

    // Hash group geometry, measured once.
    bool hashMeasured = false;
    int fullHeight = 0;
    int width = 0;
    int shortHeight = 0;
};

// Process-wide values beside the window object.
struct ProcessState {
    bool comInitialised = false;
    UINT taskbarButtonMessage = 0;
    ITaskbarList3* taskbarList = nullptr;
    UINT toolInfoSize = 0;
};

// The one window object and the process-wide values (win32_window_object.cpp).
extern JoinerWindow joinerWindow;
extern ProcessState processState;

// Worker hand-off (win32_worker_handoff.cpp). runOnWindowThread runs an operation on the window's
// thread and returns when it is done; from the window's own thread it runs at once.
void setUpWorkerHandoff(JoinerWindow& window);
void runOnWindowThread(JoinerWindow& window, const std::function<void()>& operation);
// For the dialog procedure: true when message is the hand-off's, after running what was queued.
bool runQueuedOperation(JoinerWindow& window, UINT message);

// Shell calls (win32_shell_calls.cpp): false when refused (nothing done inside a message sent
// from another thread) or failed.
bool shellExecute(HWND owner, const std::wstring& file, const std::wstring& parameters = {});
bool recycleToBin(const std::wstring& nulSeparatedPaths);
// A web page or the mail link, with a red status line when the shell does not open it.
void openLink(JoinerWindow& window, const wchar_t* target);

// Main dialog (win32_main_dialog.cpp).
INT_PTR CALLBACK mainDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR initWindow(JoinerWindow& window, HWND hwnd);
INT_PTR onCommand(JoinerWindow& window, int id);
// Runs one of the list commands on the list view and the part list.
INT_PTR onListCommand(JoinerWindow& window, void (*command)(ListWindow& list));
void handleShortcut(JoinerWindow& window, WPARAM virtualKey);
// The whole text of an edit box, however long.
std::wstring textOf(HWND control);
// Closing (win32_closing.cpp): during a join, asks, stops it and waits for the worker to clean up.
INT_PTR onClose(JoinerWindow& window);
// The end of the session (WM_ENDSESSION): a running join stops and cleans up before this returns.
INT_PTR onEndSession(JoinerWindow& window, bool sessionEnds);
INT_PTR onDestroy(JoinerWindow& window);

// Status line (win32_status_line.cpp).
void showStatus(JoinerWindow& window, const std::wstring& text, COLORREF colour, bool timed);
void resetStatus(JoinerWindow& window);
void endPinnedStatus(JoinerWindow& window);
// Sets the text only; colour and any running timeout stay.
void setStatusText(JoinerWindow& window, const std::wstring& text);
// Timer 1's tick, and the status line's colour (WM_CTLCOLORSTATIC).
INT_PTR onStatusTick(JoinerWindow& window);
INT_PTR onStaticColour(JoinerWindow& window, HDC dc, HWND control);

// The worker's bridge (win32_join_window_ops.cpp): what the join asks of the window.
JoinWindowOps joinWindowOps(JoinerWindow& window);

// Taskbar button progress (win32_taskbar.cpp).
void onTaskbarButtonCreated(JoinerWindow& window);
void setTaskbarState(JoinerWindow& window, TaskbarState state);
void setTaskbarValue(JoinerWindow& window, std::uint32_t permille);

// What wWinMain sets up before the main dialog and releases after its loop (win32_window_object.cpp).
void startWindowProcess(JoinerWindow& window, ProcessState& process);
void endWindowProcess(JoinerWindow& window, ProcessState& process);

// List view (win32_list_view.cpp).
void setUpListView(JoinerWindow& window);
void addListTooltip(JoinerWindow& window);
INT_PTR listCellText(JoinerWindow& window, NMHDR* header);
void refreshListView(JoinerWindow& window);
// Rows 0 to count repainted at once (those on screen are the ones that paint).
void redrawRows(JoinerWindow& window);
void updateOutputPath(JoinerWindow& window);
ListWindow listWindow(JoinerWindow& window);
void selectAllRows(JoinerWindow& window);
void relayListMouse(JoinerWindow& window, MSG& message);
// Widens the Status column, at the Path column's cost, once it shows checksum results that would not fit.
void fitStatusColumn(JoinerWindow& window);

// Options, menu and control state (win32_options.cpp).
JoinOptions readOptions(JoinerWindow& window);
// The inverse of readOptions: the controls show the options, with what each does to the window at
// once (the window on top, the output path box, the hash boxes and group). Once, at start.
void showOptions(JoinerWindow& window, const JoinOptions& options);
bool menuChecked(JoinerWindow& window, UINT item);
void setMenuCheck(JoinerWindow& window, UINT item, bool checked);
bool refusedWhileJoining(JoinerWindow& window);
void appendToggled(JoinerWindow& window);
void crcToggled(JoinerWindow& window);
void md5Toggled(JoinerWindow& window);
void clearHashBoxes(JoinerWindow& window);
void toggleMenuCheck(JoinerWindow& window, UINT item);
void toggleAlwaysOnTop(JoinerWindow& window);
// Hides the hash group when it shows and shows it when hidden (the menu command).
void toggleHashGroup(JoinerWindow& window);
// Shows or hides the hash group, growing or shrinking the window; nothing when it is so already.
void showHashGroup(JoinerWindow& window, bool shown);
void toggleSortKey(JoinerWindow& window);
void browseOutput(JoinerWindow& window);
void setControlsIdle(JoinerWindow& window, bool idle);
void addControlTooltips(JoinerWindow& window);
INT_PTR appendTipText(JoinerWindow& window, NMHDR* header);

// Adding files (win32_adding.cpp).
Discovery discoveryFor(JoinerWindow& window);
void addFilesCommand(JoinerWindow& window);
void addFolderCommand(JoinerWindow& window);
void addFromCommandLine(JoinerWindow& window);
void addDropped(JoinerWindow& window, HDROP drop);
// One folder through scanFolder, as Add Folder does after its dialog (also the benchmark's way in).
void addFolderPath(JoinerWindow& window, const std::wstring& folder);

// Settings file (win32_settings.cpp).
// The options of the copy written last, or JoinOptions{} where there is none.
JoinOptions loadJoinOptions();
void saveJoinOptions(JoinerWindow& window);

// The .001 association (win32_association.cpp): the check mark at start-up and the menu command.
void readAssociation(JoinerWindow& window);
void toggleAssociation(JoinerWindow& window);
// The executable's whole path, or none when it does not fit the 1024-character buffer.
std::optional<std::wstring> executablePath();

// The About box (dialog 106), modal, owned by the main window.
void showAbout(JoinerWindow& window);

// Sizes at the window's DPI (win32_display_scale.cpp): the status font and the icons made for
// window.dpi, and what a move to a monitor of another DPI changes.
void applyStatusFont(JoinerWindow& window);
void applyWindowIcons(JoinerWindow& window);
INT_PTR onDpiChanged(JoinerWindow& window, int dpi, const RECT& suggested);
