// The seamwright program as a user meets it: the main dialog, its menu and controls, adding
// parts, joining, the settings file and closing, and the About box.
#include "e2e_driver.h"
#include "hashes.h"
#include "joined_set_fixture.h"
#include "recovery_set_fixture.h"
#include "resource_ids.h"
#include "window_scale.h"
#include "worker_handoff.h"

#include <bcrypt.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <functional>
#include <string>

namespace {

using namespace e2e;

// The settings file a first start writes when it closes: version 1, revision 7, the defaults.
const std::string defaultSettings(
    "\x01\x00\x07\x00\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00", 22);

// A message sent with a block of memory in the target process: the data (and room for a text
// after it) is copied there, the message sent, and the block read back.
template <typename Data>
LRESULT sendWithRemote(HWND window, UINT message, WPARAM wParam, Data& data, std::vector<wchar_t>* text = nullptr) {
    const size_t textBytes = text ? text->size() * sizeof(wchar_t) : 0;
    std::vector<uint8_t> block(sizeof(Data) + textBytes);
    std::memcpy(block.data(), &data, sizeof(Data));
    const auto pointTextThere = [&](std::vector<uint8_t>& bytes, uintptr_t remote) {
        if constexpr (std::is_same_v<Data, LVITEMW>) {
            if (text)
                reinterpret_cast<LVITEMW*>(bytes.data())->pszText = reinterpret_cast<wchar_t*>(remote + sizeof(Data));
        }
    };
    const LRESULT result = sendWithRemoteBlock(window, message, wParam, block, pointTextThere);
    std::memcpy(&data, block.data(), sizeof(Data));
    if (text) std::memcpy(text->data(), block.data() + sizeof(Data), textBytes);
    return result;
}

std::wstring cell(HWND list, int row, int column) {
    std::vector<wchar_t> text(1024, L'\0');
    LVITEMW item{};
    item.iSubItem = column;
    item.cchTextMax = static_cast<int>(text.size());
    sendWithRemote(list, LVM_GETITEMTEXTW, row, item, &text);
    return text.data();
}

// The options a settings file carries: all but its last byte, the number of the write.
std::optional<std::string> optionBytes(const std::optional<std::string>& file) {
    if (!file || file->size() != 22) return std::nullopt;
    return file->substr(0, 21);
}

class Seamwright : public testing::Test {
protected:
    // The program runs from a folder of its own, so its settings file is this test's alone.
    void SetUp() override {
        ASSERT_FALSE(programFolder.path.empty());
        ASSERT_FALSE(parts.path.empty());
        program = programFolder.file(L"seamwright.exe");
        ASSERT_TRUE(CopyFileW(programPath(L"seamwright.exe").c_str(), program.c_str(), FALSE));
    }

    void start(const std::wstring& arguments = L"", const StartOptions& options = {}) {
        std::wstring line = L"\"" + program + L"\"";
        if (!arguments.empty()) line += L" " + arguments;
        ASSERT_TRUE(startProgram(process, line, options));
        dialog = waitForDialog(process.processId, L"Seamwright 1.3.0");
        ASSERT_NE(dialog, nullptr);
        list = controlById(dialog, IDC_PART_LIST);
    }

    void closeAndExpectCleanExit() {
        ASSERT_TRUE(PostMessageW(dialog, WM_CLOSE, 0, 0));
        EXPECT_TRUE(waitForWindowGone(dialog));
        EXPECT_EQ(waitForExit(process), std::optional<DWORD>(0));
    }

    std::wstring settingsPath() const { return programFolder.file(L"seamwright"); }
    void writeSettings(std::string bytes) { ASSERT_TRUE(writeFileBytes(settingsPath(), bytes)); }

    std::wstring part(const std::wstring& name, const std::string& content) {
        const std::wstring path = parts.file(name);
        EXPECT_TRUE(writeFileBytes(path, content));
        return path;
    }

    int rowCount() const { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }
    std::vector<std::wstring> rows() const {
        std::vector<std::wstring> paths;
        for (int row = 0; row < rowCount(); ++row) paths.push_back(cell(list, row, 0));
        return paths;
    }
    bool checked(int id) const { return SendMessageW(controlById(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void click(int id) { SendMessageW(controlById(dialog, id), BM_CLICK, 0, 0); }
    void setOutputPath(const std::wstring& path) {
        SendMessageW(controlById(dialog, IDC_OUTPUT_PATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    }
    std::wstring text(int id) const { return windowText(controlById(dialog, id)); }
    void selectRows(std::initializer_list<int> selected) {
        LVITEMW none{};
        none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        sendWithRemote(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), none);
        for (int row : selected) {
            LVITEMW item{};
            item.stateMask = LVIS_SELECTED;
            item.state = LVIS_SELECTED;
            sendWithRemote(list, LVM_SETITEMSTATE, row, item);
        }
    }
    int selectedCount() const { return static_cast<int>(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0)); }
    // Waits for the join to end: the button reads "Join" again once no join runs.
    bool waitForJoinEnd(DWORD timeoutMs = 10000) {
        return waitUntil([&] { return text(IDC_JOIN) == L"Join"; }, timeoutMs);
    }
    // Join pressed with a file under the output's name, and the question whether to overwrite it answered Yes.
    bool joinOverwriting() {
        if (!postCommand(dialog, IDC_JOIN)) return false;
        HWND overwrite = waitForDialog(process.processId, L"File Already Exists", dialog);
        return overwrite != nullptr && answerMessageBox(overwrite, IDYES);
    }
    // The About box opens modally: the command is posted, the box then waited for (null if none).
    HWND openAboutBox() {
        if (!postCommand(dialog, IDM_ABOUT)) return nullptr;
        return waitForDialog(process.processId, L"About Seamwright", dialog);
    }
    int windowHeight() const {
        RECT frame{};
        GetWindowRect(dialog, &frame);
        return frame.bottom - frame.top;
    }

    TempFolder programFolder;
    TempFolder parts;
    std::wstring program;
    Process process;
    HWND dialog = nullptr;
    HWND list = nullptr;
};

std::wstring menuText(HMENU menu, UINT position) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
    return text;
}

bool isChecked(HMENU menu, UINT command) { return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_CHECKED) != 0; }

TEST_F(Seamwright, MainDialogHasItsMenuAndStartState) {
    start();
    EXPECT_NE(GetMenu(dialog), nullptr);

    // Menu handles cannot be read from another process everywhere, so the items are read from
    // the program's own menu resource, the one the dialog template names. It checks no item: the
    // program sets every check mark from its options at start (the settings file written at the
    // first close shows which).
    HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(IDR_MAIN_MENU));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_EQ(menuText(menu, 0), L"&Options");
    EXPECT_EQ(menuText(menu, 1), L"&Help");
    struct MenuCase {
        UINT command;
        const wchar_t* text;
        bool checked;
    };
    const MenuCase menuCases[] = {
        {IDM_ALWAYS_ON_TOP, L"Always on &top\tCtrl + T", false},
        {IDM_ASSOCIATE, L"Associate with .001 files (not portable)", false},
        {IDM_RECYCLE_BIN, L"Use Recycle Bin when deleting parts", false},
        {IDM_TEST_MISSING, L"Test for missing parts", false},
        {IDM_TEST_SIZES, L"Test parts size consistency", false},
        {IDM_SORT_LAST_NUMBER, L"&Sort by using only last number in file path (faster)", false},
        {IDM_CLEAR_AFTER_JOIN, L"&Remove all items from list after Join", false},
        {IDM_DISABLE_HASH, L"Disable &hash", false},
        {IDM_DISABLE_AUTOLOAD, L"Disable &auto load parts", false},
        {IDM_RECURSE, L"Recurse sub-&folders", false},
        {IDM_ONLINE_HELP, L"Online &Help", false},
        {IDM_WEBPAGE, L"&Webpage", false},
        {IDM_ABOUT, L"&About", false},
    };
    for (const MenuCase& row : menuCases) {
        SCOPED_TRACE(row.command);
        wchar_t itemText[128] = {};
        GetMenuStringW(menu, row.command, itemText, 128, MF_BYCOMMAND);
        EXPECT_STREQ(itemText, row.text);
        EXPECT_EQ(isChecked(menu, row.command), row.checked);
    }
    HMENU options = GetSubMenu(menu, 0);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(GetMenuItemCount(options), 9);
    EXPECT_EQ(menuText(options, 5), L"File &List");
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(options, 5)), 5);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 1)), 4);
    DestroyMenu(menu);
    for (int size : {48, 32, 16}) {
        SCOPED_TRACE(size);
        HANDLE icon = LoadImageW(module, MAKEINTRESOURCEW(IDI_SEAMWRIGHT), IMAGE_ICON, size, size, 0);
        EXPECT_NE(icon, nullptr);
        if (icon) DestroyIcon(static_cast<HICON>(icon));
    }
    FreeLibrary(module);

    const LONG style = GetWindowLongW(dialog, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    closeAndExpectCleanExit();
}

TEST_F(Seamwright, FirstStartShowsTheDefaultsAndClosingWritesThem) {
    start();
    struct ControlCase {
        int id;
        const wchar_t* className;
        const wchar_t* text;
        bool visible;
    };
    const ControlCase cases[] = {
        {IDC_PART_LIST, L"SysListView32", L"", true},
        {IDC_SORT, L"Button", L"&Sort", true},
        {IDC_AUTO_SORT, L"Button", L"Auto", true},
        {IDC_UP, L"Button", L"&Up", true},
        {IDC_DOWN, L"Button", L"&Down", true},
        {IDC_ADD_FILES, L"Button", L"Add &Files", true},
        {IDC_ADD_FOLDER, L"Button", L"Add Folder", true},
        {IDC_REMOVE, L"Button", L"&Remove", true},
        {IDC_REMOVE_ALL, L"Button", L"Remove All", true},
        {IDC_OUTPUT_PATH, L"Edit", L"", true},
        {IDC_BROWSE, L"Button", L"&Browse", true},
        {IDC_APPEND, L"Button", L"Append to first file in list (for advanced users only!)", true},
        {IDC_STATUS, L"Static", L"Ready", true},
        {IDC_JOIN, L"Button", L"&Join", true},
        {IDC_OPEN_OUTPUT, L"Button", L"Open output file when done", true},
        {IDC_EXIT_WHEN_DONE, L"Button", L"Exit when done", true},
        {IDC_PROGRESS, L"msctls_progress32", L"", false},
        // The hash group starts hidden until a settings file shows it.
        {IDC_HASH_GROUP, L"Button", L" Hash ", false},
        {IDC_CRC_CHECK, L"Button", L" CRC32:", false},
        {IDC_CRC_BOX, L"Edit", L"", false},
        {IDC_MD5_CHECK, L"Button", L" MD5:", false},
        {IDC_MD5_BOX, L"Edit", L"", false},
        {IDC_CLEAR_HASHES, L"Button", L"Clear", false},
        {IDC_DELETE_PARTS, L"Button", L"Delete parts when done", true},
        {IDC_OPEN_FOLDER, L"Button", L"Open output folder when done", true},
    };
    for (const ControlCase& row : cases) {
        SCOPED_TRACE(row.id);
        HWND control = controlById(dialog, row.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(_wcsicmp(className(control).c_str(), row.className), 0) << className(control);
        EXPECT_EQ(windowText(control), row.text);
        EXPECT_EQ(IsWindowVisible(control) != 0, row.visible);
    }
    EXPECT_TRUE(checked(IDC_AUTO_SORT));
    for (int id : {IDC_APPEND, IDC_CRC_CHECK, IDC_MD5_CHECK, IDC_EXIT_WHEN_DONE, IDC_OPEN_OUTPUT, IDC_OPEN_FOLDER,
                   IDC_DELETE_PARTS}) {
        EXPECT_FALSE(checked(id)) << id;
    }
    EXPECT_FALSE(IsWindowEnabled(controlById(dialog, IDC_CRC_BOX)));
    EXPECT_FALSE(IsWindowEnabled(controlById(dialog, IDC_MD5_BOX)));
    EXPECT_FALSE(fileExists(settingsPath()));
    closeAndExpectCleanExit();
    EXPECT_EQ(optionBytes(readFileBytes(settingsPath())), optionBytes(defaultSettings));
}

TEST_F(Seamwright, SavedSettingsRestoreEveryOption) {
    // Every option away from its default, hash group shown.
    const std::string flipped(
        "\x01\x00\x07\x00\x00\x01\x00\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x00\x01\x01\x01\x00", 22);
    start();
    const int shortHeight = windowHeight();
    closeAndExpectCleanExit();
    writeSettings(flipped);
    start();
    EXPECT_EQ(windowHeight(), shortHeight + 62);
    for (int id = IDC_HASH_GROUP; id <= IDC_CLEAR_HASHES; ++id)
        EXPECT_TRUE(IsWindowVisible(controlById(dialog, id))) << id;
    EXPECT_FALSE(checked(IDC_AUTO_SORT));
    for (int id : {IDC_APPEND, IDC_CRC_CHECK, IDC_MD5_CHECK, IDC_EXIT_WHEN_DONE, IDC_OPEN_OUTPUT, IDC_OPEN_FOLDER,
                   IDC_DELETE_PARTS}) {
        EXPECT_TRUE(checked(id)) << id;
    }
    // Append mode disables the output path and Browse; the ticked hashes enable their boxes.
    EXPECT_FALSE(IsWindowEnabled(controlById(dialog, IDC_OUTPUT_PATH)));
    EXPECT_FALSE(IsWindowEnabled(controlById(dialog, IDC_BROWSE)));
    EXPECT_TRUE(IsWindowEnabled(controlById(dialog, IDC_CRC_BOX)));
    EXPECT_TRUE(IsWindowEnabled(controlById(dialog, IDC_MD5_BOX)));
    closeAndExpectCleanExit();
    // The menu options ("Always on top" among them) come back through the file too.
    EXPECT_EQ(optionBytes(readFileBytes(settingsPath())), optionBytes(flipped));
}

// A file cut short gives the defaults for the bytes it lacks: "delete parts" from a file of 16 bytes
// still goes to the Recycle Bin.
TEST_F(Seamwright, ASettingsFileCutShortKeepsTheRecycleBin) {
    writeSettings(defaultSettings.substr(0, 15) + std::string(1, '\x01'));
    start();
    EXPECT_TRUE(checked(IDC_DELETE_PARTS));
    closeAndExpectCleanExit();
    const std::optional<std::string> written = readFileBytes(settingsPath());
    ASSERT_TRUE(written && written->size() == 22);
    EXPECT_EQ((*written)[15], 1);
    EXPECT_EQ((*written)[17], 1);  // the Recycle Bin stays on
}

// A part dropped onto the list a second time is not listed again, and the join has it once.
TEST_F(Seamwright, APartIsListedOnce) {
    const std::wstring a = part(L"d.001", "1234"), b = part(L"d.002", "5678"), c = part(L"d.003", "9abc");
    start(L"\"" + a + L"\"");
    ASSERT_EQ(rowCount(), 3);
    ASSERT_TRUE(dropFiles(dialog, {b}));
    EXPECT_TRUE(waitForText(controlById(dialog, IDC_STATUS), L"File is already in the list!")) << text(IDC_STATUS);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{a, b, c}));
    // Another spelling of the same path, with a new file beside it.
    const std::wstring e = part(L"d.004", "d");
    std::wstring upper = b;
    for (wchar_t& ch : upper) ch = static_cast<wchar_t>(towupper(ch));
    ASSERT_TRUE(dropFiles(dialog, {upper, e}));
    EXPECT_TRUE(waitForText(controlById(dialog, IDC_STATUS), L"Files added: 1 (1 already in the list)"))
        << text(IDC_STATUS);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{a, b, c, e}));
    const std::wstring output = parts.file(L"d.bin");
    setOutputPath(output);
    ASSERT_TRUE(postCommand(dialog, IDC_JOIN));
    EXPECT_TRUE(waitForText(controlById(dialog, IDC_STATUS), L"Files joined successfully!")) << text(IDC_STATUS);
    EXPECT_TRUE(waitForJoinEnd());
    EXPECT_EQ(readFileBytes(output), std::optional<std::string>("123456789abcd"));
    closeAndExpectCleanExit();
}

TEST_F(Seamwright, FirstPartOnTheCommandLineLoadsItsSiblingsUpToTheGap) {
    // Written out of order; 004 is missing, so 005 stays out.
    for (const wchar_t* name : {L"movie.avi.003", L"movie.avi.001", L"movie.avi.005", L"movie.avi.002"}) {
        part(name, "data");
    }
    part(L"movie.avi.000", "zero");
    start(L"\"" + parts.file(L"movie.avi.001") + L"\"");
    EXPECT_EQ(rows(), (std::vector<std::wstring>{parts.file(L"movie.avi.001"), parts.file(L"movie.avi.002"),
                                                 parts.file(L"movie.avi.003")}));
    EXPECT_EQ(cell(list, 0, 1), L"4B");
    EXPECT_EQ(cell(list, 0, 2), L"ok");
    EXPECT_EQ(text(IDC_OUTPUT_PATH), parts.file(L"movie.avi"));
    EXPECT_EQ(text(IDC_STATUS), L"Files auto loaded: 3");
    closeAndExpectCleanExit();
}

TEST_F(Seamwright, JoinFromTheWindowWritesThePartsWithTheirHashes) {
    // Equal sizes and a smaller last part: no pre-join question.
    const std::wstring a = part(L"x.001", "1234"), b = part(L"x.002", "5678"), c = part(L"x.003", "9");
    start(L"\"" + c + L"\" \"" + a + L"\" \"" + b + L"\"");
    ASSERT_EQ(rowCount(), 3);
    ASSERT_TRUE(postCommand(dialog, IDM_DISABLE_HASH));  // show the hash group
    ASSERT_TRUE(waitUntil([&] { return IsWindowVisible(controlById(dialog, IDC_CRC_CHECK)) != 0; }));
    click(IDC_CRC_CHECK);
    click(IDC_MD5_CHECK);
    const std::wstring output = parts.file(L"joined.bin");
    setOutputPath(output);
    ASSERT_TRUE(postCommand(dialog, IDC_JOIN));
    ASSERT_TRUE(waitForText(controlById(dialog, IDC_CRC_BOX), L"cbf43926"));
    EXPECT_EQ(text(IDC_MD5_BOX), L"25f9e794323b453885f5181f1b624d0b");
    EXPECT_TRUE(waitForJoinEnd());
    EXPECT_EQ(readFileBytes(output), std::optional<std::string>("123456789"));
    EXPECT_EQ(rowCount(), 0);  // the list is cleared after a join by default
    EXPECT_EQ(text(IDC_OUTPUT_PATH), L"");
    closeAndExpectCleanExit();
}

TEST_F(Seamwright, OverwriteQuestionAndPreJoinWarningsAreRespected) {
    const std::wstring a = part(L"y.001", "aaaa"), c = part(L"y.003", "cc");
    const std::wstring output = part(L"out.bin", "old");
    start(L"\"" + a + L"\" \"" + c + L"\"");
    struct Step {
        const wchar_t* caption;
        int answer;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string outputAfter;
    } cases[] = {
        {"missing part declined", {{L"Test Missing Parts", IDNO}}, "old"},
        {"overwrite declined", {{L"Test Missing Parts", IDYES}, {L"File Already Exists", IDNO}}, "old"},
        {"both accepted", {{L"Test Missing Parts", IDYES}, {L"File Already Exists", IDYES}}, "aaaacc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (rowCount() == 0) break;
        setOutputPath(output);
        ASSERT_TRUE(postCommand(dialog, IDC_JOIN));
        for (const Step& step : c.steps) {
            HWND box = waitForDialog(process.processId, step.caption, dialog);
            ASSERT_NE(box, nullptr) << std::string(step.caption, step.caption + wcslen(step.caption));
            ASSERT_TRUE(answerMessageBox(box, step.answer));
            EXPECT_TRUE(waitForWindowGone(box));
        }
        EXPECT_TRUE(waitForJoinEnd());
        EXPECT_EQ(readFileBytes(output), std::optional<std::string>(c.outputAfter));
        if (c.outputAfter == "old") {
            EXPECT_EQ(text(IDC_STATUS), L"Ready");
        }
    }
    closeAndExpectCleanExit();
}

TEST_F(Seamwright, DropOntoARowInsertsThereWhenAutoIsOff) {
    const std::wstring r0 = part(L"r.001", "1"), r1 = part(L"r.002", "2"), r2 = part(L"r.003", "3");
    const std::wstring p1 = part(L"p1", "x"), p2 = part(L"p2", "y");
    start(L"\"" + r0 + L"\" \"" + r1 + L"\" \"" + r2 + L"\"");
    click(IDC_AUTO_SORT);
    ASSERT_FALSE(checked(IDC_AUTO_SORT));
    RECT rowRect{};
    rowRect.left = LVIR_BOUNDS;
    ASSERT_TRUE(sendWithRemote(list, LVM_GETITEMRECT, 1, rowRect));
    POINT onRow = {(rowRect.left + rowRect.right) / 2, (rowRect.top + rowRect.bottom) / 2};
    MapWindowPoints(list, dialog, &onRow, 1);
    ASSERT_TRUE(dropFiles(dialog, {p1, p2}, onRow));
    ASSERT_TRUE(waitUntil([&] { return rowCount() == 5; }));
    EXPECT_EQ(rows(), (std::vector<std::wstring>{r0, r1, p2, p1, r2}));
    EXPECT_EQ(text(IDC_STATUS), L"Files added: 2");
    // Onto a button: at the end.
    const std::wstring p3 = part(L"p3", "z");
    POINT onButton = {5, 5};
    MapWindowPoints(controlById(dialog, IDC_JOIN), dialog, &onButton, 1);
    ASSERT_TRUE(dropFiles(dialog, {p3}, onButton));
    ASSERT_TRUE(waitUntil([&] { return rowCount() == 6; }));
    EXPECT_EQ(rows().back(), p3);
    closeAndExpectCleanExit();
}

TEST_F(Seamwright, KeyboardShortcutsAndTheOutputPathBox) {
    const std::wstring a = part(L"k.001", "1"), b = part(L"k.002", "2"), c = part(L"k.003", "3");
    std::string autoOff = defaultSettings;
    autoOff[4] = 0;
    writeSettings(autoOff);
    start(L"\"" + c + L"\" \"" + a + L"\" \"" + b + L"\"");
    HWND outputBox = controlById(dialog, IDC_OUTPUT_PATH);
    ASSERT_EQ(rows(), (std::vector<std::wstring>{c, a, b}));
    // In the output path box the keys are the box's own: they type there.
    const std::wstring proposed = windowText(outputBox);
    SendMessageW(outputBox, EM_SETSEL, proposed.size(), proposed.size());
    selectRows({0});
    ASSERT_TRUE(postKey(outputBox, 'S'));
    ASSERT_TRUE(postKey(outputBox, VK_DELETE));
    ASSERT_TRUE(postKey(outputBox, 'J'));
    ASSERT_TRUE(waitForPostedMessages(outputBox));
    EXPECT_EQ(windowText(outputBox), proposed + L"sj");
    EXPECT_EQ(rows(), (std::vector<std::wstring>{c, a, b}));
    EXPECT_EQ(text(IDC_STATUS), L"Files added: 3");
    EXPECT_EQ(text(IDC_JOIN), L"&Join");
    EXPECT_FALSE(fileExists(parts.file(L"k")));
    // The same keys over the list. Each key's character then reaches the list view's own
    // incremental search, which may move the selection: the next selection waits for it.
    ASSERT_TRUE(postKey(list, 'S'));
    ASSERT_TRUE(waitForPostedMessages(list));
    EXPECT_EQ(rows(), (std::vector<std::wstring>{a, b, c}));
    selectRows({2});
    ASSERT_TRUE(postKey(list, VK_ADD));
    ASSERT_TRUE(waitForPostedMessages(list));
    EXPECT_EQ(rows(), (std::vector<std::wstring>{a, c, b}));
    selectRows({1});
    ASSERT_TRUE(postKey(list, VK_SUBTRACT));
    ASSERT_TRUE(waitForPostedMessages(list));
    EXPECT_EQ(rows(), (std::vector<std::wstring>{a, b, c}));
    selectRows({1});
    ASSERT_TRUE(postKey(list, VK_DELETE));
    ASSERT_TRUE(waitForPostedMessages(list));
    EXPECT_EQ(rows(), (std::vector<std::wstring>{a, c}));
    // Ctrl+A selects every row; Ctrl+T checks "Always on top", which the settings file then
    // shows (Wine does not report the topmost style to another process). Real keys come in
    // order, so the Delete that empties the list shows that Ctrl+T was handled before the close.
    EXPECT_TRUE(pressKeys(list, {VK_CONTROL, 'A'}, [&] { return selectedCount() == 2; }));
    EXPECT_TRUE(pressKeys(list, {VK_CONTROL, 'T'}));
    EXPECT_TRUE(pressKeys(list, {VK_DELETE}, [&] { return rowCount() == 0; }));
    closeAndExpectCleanExit();
    const auto settings = readFileBytes(settingsPath());
    ASSERT_TRUE(settings && settings->size() == 22);
    EXPECT_EQ((*settings)[7], 1);
}

TEST_F(Seamwright, ListCommandsAppendModeAndDeletingParts) {
    const std::wstring a = part(L"z.001", "head"), b = part(L"z.002", "midl"), c = part(L"z.003", "en");
    start(L"\"" + a + L"\"");
    ASSERT_EQ(rowCount(), 3);
    // Up with row 1 selected: a new first entry, the proposal follows it.
    selectRows({1});
    ASSERT_TRUE(sendCommand(dialog, IDC_UP));
    EXPECT_EQ(rows(), (std::vector<std::wstring>{b, a, c}));
    EXPECT_EQ(text(IDC_OUTPUT_PATH), parts.file(L"z"));
    ASSERT_TRUE(sendCommand(dialog, IDC_DOWN));
    EXPECT_EQ(rows(), (std::vector<std::wstring>{a, b, c}));
    selectRows({});
    ASSERT_TRUE(sendCommand(dialog, IDC_UP));
    EXPECT_EQ(text(IDC_STATUS), L"You have not selected any files to move!");

    // Append mode shows the first part as the output and brings the typed path back after.
    setOutputPath(L"C:\\typed.bin");
    click(IDC_APPEND);
    EXPECT_EQ(text(IDC_OUTPUT_PATH), a);
    EXPECT_FALSE(IsWindowEnabled(controlById(dialog, IDC_OUTPUT_PATH)));
    click(IDC_APPEND);
    EXPECT_EQ(text(IDC_OUTPUT_PATH), L"C:\\typed.bin");
    click(IDC_APPEND);

    // Appending with "Delete parts when done" and the recycle bin off: the first part stays.
    ASSERT_TRUE(sendCommand(dialog, IDM_RECYCLE_BIN));
    click(IDC_DELETE_PARTS);
    ASSERT_TRUE(postCommand(dialog, IDC_JOIN));
    // The button reads "Join" until the posted press is handled: the deleted last part is the state
    // to wait for, with time for an append's flushes on a busy disk.
    EXPECT_TRUE(waitUntil([&] { return !fileExists(c); }, 30000));
    EXPECT_TRUE(waitForJoinEnd());
    EXPECT_EQ(readFileBytes(a), std::optional<std::string>("headmidlen"));
    EXPECT_FALSE(fileExists(b));
    EXPECT_EQ(rowCount(), 0);

    // Remove and Remove All.
    const std::wstring d = part(L"w.001", "1"), e = part(L"w.002", "2"), f = part(L"w.003", "3");
    ASSERT_TRUE(dropFiles(dialog, {d, e, f}));
    ASSERT_TRUE(waitUntil([&] { return rowCount() == 3; }));
    selectRows({0, 2});
    ASSERT_TRUE(sendCommand(dialog, IDC_REMOVE));
    EXPECT_EQ(rows(), std::vector<std::wstring>{e});
    ASSERT_TRUE(sendCommand(dialog, IDC_REMOVE_ALL));
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(text(IDC_OUTPUT_PATH), L"");
    closeAndExpectCleanExit();
}

// A part that is a pipe keeps the join waiting in its read until the test writes to it.
struct PipePart {
    std::wstring path = L"\\\\.\\pipe\\seamwright-e2e-" + std::to_wstring(GetCurrentProcessId()) + L".002";
    // One instance for the look when the part is added, one for the join's look at which file it
    // is (when the output is there already, or when appending), one for the join's read.
    std::array<HANDLE, 3> instances{};

    PipePart() {
        for (HANDLE& instance : instances) {
            instance = CreateNamedPipeW(path.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_MESSAGE | PIPE_WAIT,
                                        PIPE_UNLIMITED_INSTANCES, 65536, 65536, 0, nullptr);
        }
    }
    ~PipePart() { finish(""); }
    // One block for the join's read; the part goes on.
    // One block for the join's read once the join has opened the part (only the instance it
    // reads from takes a write); the part goes on.
    bool send(const std::string& block) {
        return waitUntil([&] {
            for (HANDLE instance : instances) {
                DWORD written = 0;
                if (instance && instance != INVALID_HANDLE_VALUE &&
                    WriteFile(instance, block.data(), static_cast<DWORD>(block.size()), &written, nullptr)) {
                    return true;
                }
            }
            return false;
        });
    }
    bool valid() const {
        for (HANDLE instance : instances) {
            if (instance == INVALID_HANDLE_VALUE) return false;
        }
        return true;
    }
    // Writes the part's content and ends it with an empty message, which the reader takes as its end.
    void finish(const std::string& content) {
        for (HANDLE& instance : instances) {
            if (instance == INVALID_HANDLE_VALUE || !instance) continue;
            DWORD written = 0;
            if (!content.empty())
                WriteFile(instance, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
            WriteFile(instance, "", 0, &written, nullptr);
            FlushFileBuffers(instance);
            CloseHandle(instance);
            instance = nullptr;
        }
    }
};

TEST_F(Seamwright, ClosingDuringAJoinAsksFirst) {
    // Pre-join tests off, and revision 6, so that the file written at exit is told apart.
    std::string settings = defaultSettings;
    settings[2] = 6;
    settings[19] = 1;
    settings[20] = 1;
    const std::wstring first = part(L"j.001", "first");
    const std::wstring output = parts.file(L"joined.bin");
    struct Case {
        const char* name;
        int answer;
    } cases[] = {{"No lets the join go on", IDNO}, {"Yes ends the program", IDYES}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(settings);
        DeleteFileW(output.c_str());
        PipePart pipe;
        ASSERT_TRUE(pipe.valid());
        start(L"\"" + first + L"\" \"" + pipe.path + L"\"");
        ASSERT_EQ(rowCount(), 2);
        setOutputPath(output);
        ASSERT_TRUE(postCommand(dialog, IDC_JOIN));
        ASSERT_TRUE(waitForText(controlById(dialog, IDC_JOIN), L"Stop"));
        ASSERT_TRUE(PostMessageW(dialog, WM_CLOSE, 0, 0));
        HWND question = waitForDialog(process.processId, L"Join operation is in progress!", dialog);
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(messageBoxText(question),
                  L"Join operation is in progress, do you really wish to exit (not recommended)?");
        ASSERT_TRUE(answerMessageBox(question, c.answer));
        if (c.answer == IDNO) {
            EXPECT_TRUE(waitForWindowGone(question));
            EXPECT_TRUE(IsWindow(dialog));
            EXPECT_EQ(text(IDC_JOIN), L"Stop");
            pipe.finish("-second");
            EXPECT_TRUE(waitForJoinEnd());
            EXPECT_EQ(readFileBytes(output), std::optional<std::string>("first-second"));
            closeAndExpectCleanExit();
        } else {
            // The worker waits in a read that nothing ends: the window gives it up after a few
            // seconds and removes what it wrote. No file stands under the output's name.
            EXPECT_TRUE(waitForWindowGone(dialog));
            EXPECT_EQ(waitForExit(process), std::optional<DWORD>(0));
            EXPECT_FALSE(fileExists(output));
            EXPECT_FALSE(fileExists(output + L".partial"));
        }
        const auto written = readFileBytes(settingsPath());
        ASSERT_TRUE(written && written->size() == 22);
        EXPECT_EQ((*written)[2], 7);
    }
}

// The default value of a key below HKEY_CLASSES_ROOT and its type, or none.
std::optional<std::pair<std::wstring, DWORD>> classesValue(const std::wstring& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return std::nullopt;
    wchar_t text[1024] = {};
    DWORD size = sizeof(text) - sizeof(wchar_t);
    DWORD type = 0;
    const LSTATUS status = RegQueryValueExW(opened, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return std::make_pair(std::wstring(text), type);
}

void removeAssociationKeys() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Tandrell.Seamwright.001");
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L".001");
}

TEST_F(Seamwright, AssociationCommandWritesAndRemovesTheKeys) {
    removeAssociationKeys();
    start();
    ASSERT_TRUE(sendCommand(dialog, IDM_ASSOCIATE));
    const std::wstring quoted = L"\"" + program + L"\"";
    using Value = std::optional<std::pair<std::wstring, DWORD>>;
    EXPECT_EQ(classesValue(L".001"), Value({L"Tandrell.Seamwright.001", REG_SZ}));
    EXPECT_EQ(classesValue(L"Tandrell.Seamwright.001"), Value({L"First part of a larger file", REG_SZ}));
    EXPECT_EQ(classesValue(L"Tandrell.Seamwright.001\\DefaultIcon"), Value({quoted + L",0", REG_SZ}));
    EXPECT_EQ(classesValue(L"Tandrell.Seamwright.001\\shell\\open\\command"),
              Value({quoted + L" \"%1\"", REG_EXPAND_SZ}));
    // The item is checked now, so the command removes the association again.
    ASSERT_TRUE(sendCommand(dialog, IDM_ASSOCIATE));
    EXPECT_EQ(classesValue(L".001"), std::nullopt);
    EXPECT_EQ(classesValue(L"Tandrell.Seamwright.001"), std::nullopt);
    // And registers once more.
    ASSERT_TRUE(sendCommand(dialog, IDM_ASSOCIATE));
    EXPECT_NE(classesValue(L".001"), std::nullopt);
    closeAndExpectCleanExit();

    // Started with the association in place, the item starts checked: the command removes it.
    start();
    ASSERT_TRUE(sendCommand(dialog, IDM_ASSOCIATE));
    EXPECT_EQ(classesValue(L".001"), std::nullopt);
    EXPECT_EQ(classesValue(L"Tandrell.Seamwright.001\\shell"), std::nullopt);
    closeAndExpectCleanExit();

    // .001 naming another program: unchecked at start, so the command registers ours.
    ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, L".001", REG_SZ, L"Other.Joiner", 0), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, L"Tandrell.Seamwright.001", REG_SZ, L"x", 0), ERROR_SUCCESS);
    start();
    ASSERT_TRUE(sendCommand(dialog, IDM_ASSOCIATE));
    EXPECT_EQ(classesValue(L".001"), Value({L"Tandrell.Seamwright.001", REG_SZ}));
    closeAndExpectCleanExit();
    removeAssociationKeys();
}

TEST_F(Seamwright, JoinWithTheTaskbarObjectEndsIdle) {
    const std::wstring a = part(L"t.001", "ab"), b = part(L"t.002", "c");
    start(L"\"" + a + L"\"");
    // The shell announces the taskbar button; the program creates its taskbar object then.
    const UINT announcement = RegisterWindowMessageW(L"TaskbarButtonCreated");
    ASSERT_NE(announcement, 0u);
    ASSERT_TRUE(SendMessageTimeoutW(dialog, announcement, 0, 0, SMTO_ABORTIFHUNG, defaultTimeoutMs, nullptr));
    ASSERT_TRUE(SendMessageTimeoutW(dialog, announcement, 0, 0, SMTO_ABORTIFHUNG, defaultTimeoutMs, nullptr));
    const std::wstring output = parts.file(L"t");
    EXPECT_EQ(text(IDC_OUTPUT_PATH), output);
    ASSERT_TRUE(postCommand(dialog, IDC_JOIN));
    EXPECT_TRUE(waitForText(controlById(dialog, IDC_STATUS), L"Files joined successfully!"));
    EXPECT_TRUE(waitForJoinEnd());
    EXPECT_EQ(readFileBytes(output), std::optional<std::string>("abc"));
    EXPECT_TRUE(dialogsOf(process.processId, dialog).empty());
    EXPECT_TRUE(IsWindowVisible(controlById(dialog, IDC_OUTPUT_PATH)));
    EXPECT_FALSE(IsWindowVisible(controlById(dialog, IDC_PROGRESS)));
    closeAndExpectCleanExit();
}

TEST_F(Seamwright, AboutBoxStaysOpenAfterALinkIsClicked) {
    start();
    HWND about = openAboutBox();
    ASSERT_NE(about, nullptr);
    // A click on the link static arrives as its command.
    ASSERT_TRUE(postCommand(about, IDC_MAIL_LINK));
    ASSERT_TRUE(postCommand(about, IDC_WEB_LINK));
    ASSERT_TRUE(waitForPostedMessages(about));
    EXPECT_TRUE(IsWindow(about) && IsWindowVisible(about));
    ASSERT_TRUE(PostMessageW(about, WM_CLOSE, 0, 0));
    EXPECT_TRUE(waitForWindowGone(about));
    closeAndExpectCleanExit();
}

// The file name box of an Open or Save As dialog (a combo box with an edit, or an edit).
HWND fileNameBox(HWND box) {
    if (HWND combo = GetDlgItem(box, 1148)) {
        if (HWND edit = FindWindowExW(combo, nullptr, L"Edit", nullptr)) return edit;
        return combo;
    }
    return GetDlgItem(box, 1152);
}

TEST_F(Seamwright, FileDialogsAddPartsAndChooseTheOutput) {
    for (const wchar_t* name : {L"d.001", L"d.002", L"d.003"}) part(name, "dd");
    start();
    // Add Files with one first part chosen into the empty list: its siblings come too.
    ASSERT_TRUE(postCommand(dialog, IDC_ADD_FILES));
    HWND open = waitForDialog(process.processId, L"Open", dialog);
    ASSERT_NE(open, nullptr);
    HWND name = fileNameBox(open);
    ASSERT_NE(name, nullptr);
    const std::wstring first = parts.file(L"d.001");
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(first.c_str()));
    ASSERT_TRUE(answerMessageBox(open, IDOK));
    EXPECT_TRUE(waitForWindowGone(open));
    ASSERT_TRUE(waitUntil([&] { return rowCount() == 3; }));
    EXPECT_EQ(text(IDC_STATUS), L"Files auto loaded: 3");

    // Browse proposes the first part's name without its last extension; the choice becomes the output.
    ASSERT_TRUE(postCommand(dialog, IDC_BROWSE));
    HWND save = waitForDialog(process.processId, L"Save As", dialog);
    ASSERT_NE(save, nullptr);
    name = fileNameBox(save);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(windowText(name), L"d");
    const std::wstring chosen = parts.file(L"chosen.bin");
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.c_str()));
    ASSERT_TRUE(answerMessageBox(save, IDOK));
    EXPECT_TRUE(waitForWindowGone(save));
    EXPECT_TRUE(waitForText(controlById(dialog, IDC_OUTPUT_PATH), chosen));

    // Cancelled, nothing changes.
    ASSERT_TRUE(postCommand(dialog, IDC_ADD_FILES));
    open = waitForDialog(process.processId, L"Open", dialog);
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(answerMessageBox(open, IDCANCEL));
    EXPECT_TRUE(waitForWindowGone(open));
    EXPECT_EQ(rowCount(), 3);
    closeAndExpectCleanExit();
}

int displayDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

RECT placeIn(HWND dialog, int id) {
    RECT place{};
    GetWindowRect(GetDlgItem(dialog, id), &place);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

TEST_F(Seamwright, HashGroupTogglesAndTimedMessagesRevert) {
    start();
    const int groupHeight = windowScaleAt(displayDpi()).hashGroupHeight;  // 62 at 96 DPI
    const int shortHeight = windowHeight();
    std::vector<RECT> before;
    for (int id = IDC_STATUS; id <= IDC_OPEN_FOLDER; ++id) before.push_back(placeIn(dialog, id));
    ASSERT_TRUE(sendCommand(dialog, IDM_DISABLE_HASH));
    EXPECT_EQ(windowHeight(), shortHeight + groupHeight);
    EXPECT_EQ(placeIn(dialog, IDC_JOIN).top, before[1].top + groupHeight);
    EXPECT_TRUE(IsWindowVisible(controlById(dialog, IDC_CRC_CHECK)));
    // " CRC32:" enables its box; unticked it disables it again and leaves its text.
    click(IDC_CRC_CHECK);
    EXPECT_TRUE(IsWindowEnabled(controlById(dialog, IDC_CRC_BOX)));
    click(IDC_CRC_CHECK);
    EXPECT_FALSE(IsWindowEnabled(controlById(dialog, IDC_CRC_BOX)));
    ASSERT_TRUE(sendCommand(dialog, IDM_DISABLE_HASH));
    EXPECT_EQ(windowHeight(), shortHeight);
    for (int id = IDC_STATUS; id <= IDC_OPEN_FOLDER; ++id) {
        const RECT now = placeIn(dialog, id);
        EXPECT_TRUE(EqualRect(&now, &before[id - IDC_STATUS])) << id;
    }
    EXPECT_FALSE(IsWindowVisible(controlById(dialog, IDC_CRC_CHECK)));

    // A timed message gives way to "Ready" after 2 to 2.5 seconds: never sooner, and on a busy
    // machine perhaps later, which is no fault of the program. The clock is read before the
    // command goes: read after it, a pause of this test's process would shorten what it measures.
    const DWORD shown = GetTickCount();
    ASSERT_TRUE(sendCommand(dialog, IDC_JOIN));
    EXPECT_EQ(text(IDC_STATUS), L"List is empty, no files to join!");
    ASSERT_TRUE(waitForText(controlById(dialog, IDC_STATUS), L"Ready"));
    EXPECT_GE(GetTickCount() - shown, 1900u);
    closeAndExpectCleanExit();
}

TEST_F(Seamwright, StopEndsARunningJoinAfterItsBlock) {
    std::string settings = defaultSettings;
    settings[19] = 1;
    settings[20] = 1;
    writeSettings(settings);
    const std::wstring first = part(L"s.001", "first");
    // A file under the output's name stays as it is until a join succeeds.
    const std::wstring output = part(L"stopped.bin", "old output");
    PipePart pipe;
    ASSERT_TRUE(pipe.valid());
    start(L"\"" + first + L"\" \"" + pipe.path + L"\"");
    setOutputPath(output);
    ASSERT_TRUE(joinOverwriting());
    ASSERT_TRUE(waitForText(controlById(dialog, IDC_JOIN), L"Stop"));
    // The worker's last word before it copies; a refusal shown earlier would be overwritten.
    ASSERT_TRUE(waitForText(controlById(dialog, IDC_STATUS), L"Joining..."));
    EXPECT_TRUE(IsWindowVisible(controlById(dialog, IDC_PROGRESS)));
    EXPECT_FALSE(IsWindowVisible(controlById(dialog, IDC_OUTPUT_PATH)));
    EXPECT_FALSE(IsWindowEnabled(controlById(dialog, IDC_APPEND)));
    // List commands refuse while the join runs.
    ASSERT_TRUE(sendCommand(dialog, IDC_REMOVE_ALL));
    EXPECT_EQ(text(IDC_STATUS), L"Join operation is in progress!");
    EXPECT_EQ(rowCount(), 2);
    // The first part is copied (the pipe's size is unknown, so it makes the whole progress); the
    // join then waits in the pipe's read.
    HWND progress = controlById(dialog, IDC_PROGRESS);
    ASSERT_TRUE(waitUntil([&] { return SendMessageW(progress, PBM_GETPOS, 0, 0) == 1000; }));
    // The progress is shown before its block is written, under a temporary name beside the output.
    const std::wstring partial = output + L".partial";
    ASSERT_TRUE(waitUntil([&] { return readFileBytes(partial) == std::optional<std::string>("first"); }))
        << text(IDC_STATUS);
    EXPECT_EQ(readFileBytes(output), std::optional<std::string>("old output"));
    ASSERT_TRUE(sendCommand(dialog, IDC_JOIN));  // Stop
    pipe.finish("-block");                       // the block read after the stop is not written
    EXPECT_TRUE(waitForJoinEnd());
    EXPECT_TRUE(waitForText(controlById(dialog, IDC_STATUS), L"Ready"));
    EXPECT_EQ(readFileBytes(output), std::optional<std::string>("old output"));
    EXPECT_FALSE(fileExists(partial));
    EXPECT_EQ(rowCount(), 2);
    EXPECT_TRUE(IsWindowEnabled(controlById(dialog, IDC_APPEND)));
    closeAndExpectCleanExit();
}

// Appending: the parts appended so far are cut off again, whether the join is stopped or the window
// closed during it.
TEST_F(Seamwright, StopAndCloseDuringAnAppendJoinLeaveTheFirstPartWhole) {
    std::string settings = defaultSettings;
    settings[19] = 1;  // no pre-join tests: the pipe's size is unknown
    settings[20] = 1;
    struct Case {
        const char* name;
        bool byClosing;
    } cases[] = {{"Stop", false}, {"closing the window", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(settings);
        const std::wstring first = part(L"a.001", "first"), middle = part(L"a.002", "-middle");
        PipePart pipe;
        ASSERT_TRUE(pipe.valid());
        start(L"\"" + first + L"\" \"" + middle + L"\" \"" + pipe.path + L"\"");
        ASSERT_EQ(rowCount(), 3);
        click(IDC_APPEND);
        ASSERT_TRUE(postCommand(dialog, IDC_JOIN));
        // Once the middle part is appended the join looks at no part any more but reads the pipe.
        ASSERT_TRUE(waitUntil([&] { return readFileBytes(first) == std::optional<std::string>("first-middle"); }))
            << text(IDC_STATUS);
        ASSERT_TRUE(pipe.send("-block"));
        ASSERT_TRUE(waitUntil([&] { return readFileBytes(first) == std::optional<std::string>("first-middle-block"); }))
            << text(IDC_STATUS);
        if (!c.byClosing) {
            ASSERT_TRUE(sendCommand(dialog, IDC_JOIN));  // Stop
            pipe.finish("-more");
            EXPECT_TRUE(waitForJoinEnd());
            EXPECT_TRUE(waitForText(controlById(dialog, IDC_STATUS), L"Ready"));
            EXPECT_EQ(readFileBytes(first), std::optional<std::string>("first"));
            closeAndExpectCleanExit();
            continue;
        }
        ASSERT_TRUE(PostMessageW(dialog, WM_CLOSE, 0, 0));
        HWND question = waitForDialog(process.processId, L"Join operation is in progress!", dialog);
        ASSERT_NE(question, nullptr);
        ASSERT_TRUE(answerMessageBox(question, IDYES));
        // The worker waits in a read that nothing ends: the window makes it give the read up, and
        // closes once the first part is cut back.
        EXPECT_TRUE(waitForWindowGone(dialog));
        EXPECT_EQ(waitForExit(process), std::optional<DWORD>(0));
        EXPECT_EQ(readFileBytes(first), std::optional<std::string>("first"));
    }
}

// Join pressed over and over, also as each join ends: one join at a time, each appending the
// second part whole or not at all, and the window idle at the end (closing asks nothing).
TEST_F(Seamwright, JoinPressedOverAndOverRunsOneJoinAtATime) {
    std::string settings = defaultSettings;
    settings[19] = 1;  // no pre-join tests: the first part grows with every join
    settings[20] = 1;
    writeSettings(settings);
    const std::wstring first = part(L"p.001", "A"), second = part(L"p.002", "b");
    start(L"\"" + first + L"\"");
    ASSERT_EQ(rowCount(), 2);
    ASSERT_TRUE(sendCommand(dialog, IDM_CLEAR_AFTER_JOIN));  // the list stays for the next join
    click(IDC_APPEND);
    for (int press = 0; press < 40; ++press) ASSERT_TRUE(postCommand(dialog, IDC_JOIN));
    ASSERT_TRUE(waitForPostedMessages(dialog));
    EXPECT_TRUE(waitForJoinEnd()) << text(IDC_STATUS) << " " << dialogsOf(process.processId, dialog).size();
    const std::optional<std::string> joined = readFileBytes(first);
    ASSERT_TRUE(joined && !joined->empty());
    EXPECT_EQ(joined->front(), 'A');
    EXPECT_EQ(joined->find_first_not_of('b', 1), std::string::npos) << *joined;
    EXPECT_EQ(cell(list, 0, 2), L"ok");
    EXPECT_EQ(readFileBytes(second), std::optional<std::string>("b"));
    // The last press may have started one more join whose worker has not yet turned the button to
    // "Stop": closing then asks first, and Yes stops that join, which leaves the first part whole.
    ASSERT_TRUE(PostMessageW(dialog, WM_CLOSE, 0, 0));
    HWND question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (HWND box : dialogsOf(process.processId, dialog)) {
            if (windowText(box) == L"Join operation is in progress!") question = box;
        }
        return question != nullptr || !IsWindow(dialog);
    }));
    if (question) {
        ASSERT_TRUE(answerMessageBox(question, IDYES));
    }
    EXPECT_TRUE(waitForWindowGone(dialog));
    EXPECT_EQ(waitForExit(process), std::optional<DWORD>(0));
    const std::optional<std::string> after = readFileBytes(first);
    ASSERT_TRUE(after && !after->empty());
    EXPECT_EQ(after->front(), 'A');
    EXPECT_EQ(after->find_first_not_of('b', 1), std::string::npos) << *after;
}

TEST_F(Seamwright, ExitWhenDoneClosesWithoutAQuestion) {
    const std::wstring a = part(L"e.001", "12"), b = part(L"e.002", "3");
    start(L"\"" + a + L"\"");
    click(IDC_EXIT_WHEN_DONE);
    ASSERT_TRUE(postCommand(dialog, IDC_JOIN));
    // The window closes as if the user had closed it, after the join has ended: nothing is asked.
    EXPECT_TRUE(waitForWindowGone(dialog));
    EXPECT_EQ(waitForExit(process), std::optional<DWORD>(0));
    EXPECT_EQ(readFileBytes(parts.file(L"e")), std::optional<std::string>("123"));
    const auto settings = readFileBytes(settingsPath());
    ASSERT_TRUE(settings && settings->size() == 22);
    EXPECT_EQ((*settings)[11], 1);
}

TEST_F(Seamwright, AboutBoxOpensAndCloses) {
    start();
    struct Case {
        const char* how;
        bool byEscape;
    };
    const Case cases[] = {{"OK button", false}, {"Escape", true}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.how);
        HWND about = openAboutBox();
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(windowText(controlById(about, IDCANCEL)), L"OK");
        EXPECT_EQ(windowText(controlById(about, IDC_WEB_LINK)), L"tandrell.example/seamwright");
        EXPECT_EQ(windowText(controlById(about, IDC_MAIL_LINK)), L"support@tandrell.example");
        if (row.byEscape) ASSERT_TRUE(postKey(controlById(about, IDCANCEL), VK_ESCAPE));
        else ASSERT_TRUE(answerMessageBox(about, IDCANCEL));
        EXPECT_TRUE(waitForWindowGone(about));
    }
    EXPECT_TRUE(IsWindow(dialog));
    closeAndExpectCleanExit();
}

// ---- The worker's hand-off, shell calls, repainting, the list's tip, refusals and colours ----

// A join that waits in the read of its second part, a pipe, until the test finishes it.
class SeamwrightWaitingJoin : public Seamwright {
protected:
    void startWaitingJoin(const std::wstring& output) {
        std::string settings = defaultSettings;
        settings[19] = 1;  // no pre-join tests: the pipe's size is unknown
        settings[20] = 1;
        writeSettings(settings);
        first = part(L"h.001", "first");
        ASSERT_TRUE(pipe.valid());
        start(L"\"" + first + L"\" \"" + pipe.path + L"\"");
        ASSERT_EQ(rowCount(), 2);
        setOutputPath(output);
        ASSERT_TRUE(postCommand(dialog, IDC_JOIN));
        ASSERT_TRUE(waitForText(controlById(dialog, IDC_JOIN), L"Stop"));
        // The worker's last word before it copies; a status shown earlier would be overwritten.
        ASSERT_TRUE(waitForText(controlById(dialog, IDC_STATUS), L"Joining..."));
    }
    // Another text in the status line, so that the next message is seen to arrive.
    void markStatus() { SendMessageW(controlById(dialog, IDC_STATUS), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"-")); }

    std::wstring first;
    PipePart pipe;
};

TEST_F(SeamwrightWaitingJoin, HandoffMessagesFromAnotherProgramRunNothing) {
    const UINT handoff = RegisterWindowMessageW(WorkerHandoffMessageName);
    ASSERT_NE(handoff, 0u);
    auto sendJunk = [&] {
        for (UINT message : {static_cast<UINT>(WM_APP + 1), handoff}) {
            for (LPARAM junk : {LPARAM(1), LPARAM(0x7FFF0010), LPARAM(-1)}) {
                DWORD_PTR result = 0;
                EXPECT_TRUE(
                    SendMessageTimeoutW(dialog, message, 0x51, junk, SMTO_ABORTIFHUNG, defaultTimeoutMs, &result));
                PostMessageW(dialog, message, 0x52, junk);
            }
        }
    };
    const std::wstring output = parts.file(L"joined.bin");
    startWaitingJoin(output);
    // While the worker waits in its read, and again after the posted copies have arrived.
    sendJunk();
    ASSERT_TRUE(waitForPostedMessages(dialog));
    sendJunk();
    ASSERT_TRUE(waitForPostedMessages(dialog));
    EXPECT_TRUE(isRunning(process));
    pipe.finish("-second");
    EXPECT_TRUE(waitForText(controlById(dialog, IDC_STATUS), L"Files joined successfully!"));
    EXPECT_TRUE(waitForJoinEnd());
    EXPECT_EQ(readFileBytes(output), std::optional<std::string>("first-second"));
    closeAndExpectCleanExit();
}

// A file type of this prefix, opened by the recording program, which writes the path it was given
// next to it as PATH.opened.
struct RecordedFileType {
    RecordedFileType() {
        const std::wstring command = L"\"" + programPath(L"e2e_target.exe") + L"\" record \"%1\"";
        registered =
            RegSetValueW(HKEY_CLASSES_ROOT, L".swrecord", REG_SZ, L"Seamwright.E2eRecorder", 0) == ERROR_SUCCESS &&
            RegSetValueW(HKEY_CLASSES_ROOT, L"Seamwright.E2eRecorder\\shell\\open\\command", REG_SZ, command.c_str(),
                         0) == ERROR_SUCCESS;
    }
    ~RecordedFileType() {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L".swrecord");
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Seamwright.E2eRecorder");
    }
    bool registered = false;
};

std::wstring wideText(const std::string& bytes) {
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

TEST_F(Seamwright, OpenOutputAndRecycleBinAfterAJoin) {
    RecordedFileType fileType;
    ASSERT_TRUE(fileType.registered);
    const std::wstring a = part(L"m.001", "12"), b = part(L"m.002", "3");
    start(L"\"" + a + L"\"");
    ASSERT_EQ(rowCount(), 2);
    const std::wstring output = parts.file(L"out \u00e9.swrecord");
    setOutputPath(output);
    click(IDC_OPEN_OUTPUT);
    click(IDC_DELETE_PARTS);  // "Use Recycle Bin when deleting parts" is on by default
    ASSERT_TRUE(postCommand(dialog, IDC_JOIN));
    EXPECT_TRUE(waitForJoinEnd());
    EXPECT_EQ(readFileBytes(output), std::optional<std::string>("123"));
    // Written by the recording program once it has closed the file.
    std::optional<std::string> opened;
    EXPECT_TRUE(waitUntil([&] {
        opened = readFileBytes(output + L".opened");
        return opened && wideText(*opened) == output;
    }));
    EXPECT_TRUE(waitUntil([&] { return !fileExists(a) && !fileExists(b); }));
    closeAndExpectCleanExit();
}

// The folder of the desktop trash that Wine's Recycle Bin moves files into, as a Windows path;
// empty where that is not known (outside Wine).
std::wstring desktopTrashFiles() {
    using DosFileName = WCHAR*(CDECL*)(const char*);
    HMODULE kernel = GetModuleHandleW(L"kernel32");
    auto dosFileName =
        kernel
            ? reinterpret_cast<DosFileName>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")))
            : nullptr;
    if (!dosFileName) return L"";
    std::string data;
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome == '/') {
        data = dataHome;
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        data = std::string(home) + "/.local/share";
    } else {
        return L"";
    }
    WCHAR* folder = dosFileName((data + "/Trash/files").c_str());
    if (!folder) return L"";
    std::wstring path = folder;
    HeapFree(GetProcessHeap(), 0, folder);
    return path;
}

// Started from a console in the parts' folder with their bare names: the list and the output
// hold absolute paths, and "Delete parts when done" moves the parts to the Recycle Bin.
TEST_F(Seamwright, RelativePartNamesFromAConsoleGoToTheRecycleBin) {
    const std::wstring trash = desktopTrashFiles();
    if (trash.empty()) GTEST_SKIP() << "the desktop trash is only known under Wine";
    // Names of this run's own: the session's trash keeps the parts of every test.
    const std::wstring stem = L"rel" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
    const std::wstring first = part(stem + L".001", "ab"), second = part(stem + L".002", "c");
    StartOptions console;
    console.workingDirectory = parts.path;
    start(stem + L".001 " + stem + L".002", console);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{first, second}));
    setOutputPath(L"joined.bin");
    click(IDC_DELETE_PARTS);                                 // "Use Recycle Bin when deleting parts" is on by default
    ASSERT_TRUE(sendCommand(dialog, IDM_CLEAR_AFTER_JOIN));  // the list and the box stay to be read
    ASSERT_TRUE(postCommand(dialog, IDC_JOIN));
    EXPECT_TRUE(waitForJoinEnd());
    EXPECT_EQ(text(IDC_OUTPUT_PATH), parts.file(L"joined.bin"));
    EXPECT_EQ(readFileBytes(parts.file(L"joined.bin")), std::optional<std::string>("abc"));
    EXPECT_TRUE(waitUntil([&] {
        return !fileExists(first) && !fileExists(second) &&
               readFileBytes(trash + L"\\" + stem + L".001") == std::optional<std::string>("ab") &&
               readFileBytes(trash + L"\\" + stem + L".002") == std::optional<std::string>("c");
    })) << "trash: "
        << std::string(trash.begin(), trash.end());
    closeAndExpectCleanExit();
}

// The control's whole rectangle on the screen, borders and all.
bool captureControl(HWND dialog, int id, Capture& capture) {
    RECT place{};
    GetWindowRect(GetDlgItem(dialog, id), &place);
    return captureScreen(place, capture);
}

TEST_F(Seamwright, HashGroupTogglePaintsTheMovedControls) {
    start();
    ASSERT_TRUE(bringToForeground(dialog));
    // The window has painted, active, once its status line shows text and the look holds still.
    Capture status, join, again;
    ASSERT_TRUE(waitUntil([&] {
        return captureControl(dialog, IDC_STATUS, status) && countPixels(status, rgb(0, 0, 0), 60) > 20 &&
               captureControl(dialog, IDC_JOIN, join) && (Sleep(100), true) &&
               captureControl(dialog, IDC_JOIN, again) && countDifferentPixels(join, again, 8) == 0;
    }));
    ASSERT_GT(countPixels(join, rgb(0, 0, 0), 60), 10u);
    for (const char* step : {"group shown", "group hidden"}) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(sendCommand(dialog, IDM_DISABLE_HASH));
        // Moved, the controls look as they did before: text and borders, nothing old around them.
        Capture statusNow, joinNow;
        EXPECT_TRUE(waitUntil([&] {
            return captureControl(dialog, IDC_STATUS, statusNow) && captureControl(dialog, IDC_JOIN, joinNow) &&
                   countDifferentPixels(statusNow, status, 8) == 0 && countDifferentPixels(joinNow, join, 8) == 0;
        }));
    }
    closeAndExpectCleanExit();
}

HWND visibleTip(DWORD processId) {
    for (HWND window : topLevelWindows(processId)) {
        if (_wcsicmp(className(window).c_str(), L"tooltips_class32") == 0) return window;
    }
    return nullptr;
}

TEST_F(Seamwright, ListTipAppearsAtThePointer) {
    const std::wstring a = part(L"q.001", "1"), b = part(L"q.002", "2");
    start(L"\"" + a + L"\"");
    ASSERT_EQ(rowCount(), 2);
    ASSERT_TRUE(bringToForeground(dialog));
    const RECT listRect = clientRectOnScreen(list);
    // Over the first row, then lower down over the empty part of the list.
    const POINT points[] = {{listRect.left + 60, listRect.top + 30}, {listRect.left + 140, listRect.bottom - 20}};
    for (const POINT& point : points) {
        SCOPED_TRACE(point.x);
        // A small move and back, so that the list sees the pointer move onto the point.
        ASSERT_TRUE(SetCursorPos(point.x - 3, point.y));
        ASSERT_TRUE(SetCursorPos(point.x, point.y));
        // The tip's frame may lie a border's width outside the point it was placed at.
        RECT tip{};
        int polls = 0;
        EXPECT_TRUE(waitUntil([&] {
            HWND shown = visibleTip(process.processId);
            if (shown && GetWindowRect(shown, &tip) && std::abs(tip.left - (point.x + 10)) <= 2 &&
                std::abs(tip.top - (point.y - 20)) <= 2) {
                return true;
            }
            if (++polls % 25 == 0) {  // moves now and then, so that the list hears of the pointer
                SetCursorPos(point.x, point.y + 1);
                SetCursorPos(point.x, point.y);
            }
            return false;
        })) << tip.left
            << "," << tip.top << " for the pointer at " << point.x << "," << point.y;
    }
    SetCursorPos(0, 0);
    closeAndExpectCleanExit();
}

TEST_F(SeamwrightWaitingJoin, CommandsThatChangeTheListRefuseDuringAJoin) {
    const std::wstring extra = part(L"extra.bin", "x");
    startWaitingJoin(parts.file(L"joined.bin"));
    struct Case {
        const char* name;
        std::function<bool()> act;
    };
    const Case cases[] = {
        {"Add Files", [&] { return postCommand(dialog, IDC_ADD_FILES); }},
        {"Add Folder", [&] { return postCommand(dialog, IDC_ADD_FOLDER); }},
        {"a drop", [&] { return dropFiles(dialog, {extra}); }},
        {"Browse", [&] { return postCommand(dialog, IDC_BROWSE); }},
        {"B", [&] { return postKey(list, 'B'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        markStatus();
        ASSERT_TRUE(c.act());
        EXPECT_TRUE(waitForText(controlById(dialog, IDC_STATUS), L"Join operation is in progress!"));
        // A dialog the command opened would be there before the next posted message is taken.
        ASSERT_TRUE(waitForPostedMessages(dialog));
        EXPECT_TRUE(dialogsOf(process.processId, dialog).empty());
        EXPECT_EQ(rowCount(), 2);
    }
    pipe.finish("");
    EXPECT_TRUE(waitForJoinEnd());
    EXPECT_EQ(readFileBytes(parts.file(L"joined.bin")), std::optional<std::string>("first"));
    closeAndExpectCleanExit();
}

TEST_F(SeamwrightWaitingJoin, CancelOnTheCloseQuestionLetsTheJoinGoOn) {
    const std::wstring output = parts.file(L"joined.bin");
    startWaitingJoin(output);
    ASSERT_TRUE(PostMessageW(dialog, WM_CLOSE, 0, 0));
    HWND question = waitForDialog(process.processId, L"Join operation is in progress!", dialog);
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(answerMessageBox(question, IDCANCEL));
    EXPECT_TRUE(waitForWindowGone(question));
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(text(IDC_JOIN), L"Stop");
    pipe.finish("-second");
    EXPECT_TRUE(waitForJoinEnd());
    EXPECT_EQ(readFileBytes(output), std::optional<std::string>("first-second"));
    closeAndExpectCleanExit();
}

// Pixels of the text's own colour, give or take the smoothing of its edges.
size_t textPixels(HWND dialog, int id, uint32_t colour) {
    Capture capture;
    if (!captureControl(dialog, id, capture)) return 0;
    return countPixels(capture, colour, 40);
}

TEST_F(Seamwright, StatusLineColoursARefusalRedAndASuccessBlue) {
    const uint32_t red = rgb(255, 0, 0), blue = rgb(0, 0, 255);
    const std::wstring a = part(L"c.001", "12"), b = part(L"c.002", "3");
    start();
    ASSERT_TRUE(sendCommand(dialog, IDC_JOIN));
    ASSERT_EQ(text(IDC_STATUS), L"List is empty, no files to join!");
    EXPECT_TRUE(waitUntil([&] { return textPixels(dialog, IDC_STATUS, red) > 30; }));
    EXPECT_EQ(textPixels(dialog, IDC_STATUS, blue), 0u);
    ASSERT_TRUE(dropFiles(dialog, {a}));
    ASSERT_TRUE(waitUntil([&] { return rowCount() == 2; }));
    ASSERT_TRUE(postCommand(dialog, IDC_JOIN));
    ASSERT_TRUE(waitForText(controlById(dialog, IDC_STATUS), L"Files joined successfully!"));
    EXPECT_TRUE(waitUntil([&] { return textPixels(dialog, IDC_STATUS, blue) > 30; }));
    EXPECT_EQ(textPixels(dialog, IDC_STATUS, red), 0u);
    EXPECT_TRUE(waitForJoinEnd());
    closeAndExpectCleanExit();
}

// Rows from the first to the last that hold a pixel of the colour.
int inkHeight(const Capture& capture, uint32_t colour) {
    int first = -1, last = -1;
    for (int y = 0; y < capture.height; ++y) {
        for (int x = 0; x < capture.width; ++x) {
            const uint32_t pixel = pixelAt(capture, x, y);
            const auto matches = [&](int shift) {
                return std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                                static_cast<int>((colour >> shift) & 0xFF)) <= 40;
            };
            if (matches(16) && matches(8) && matches(0)) {
                if (first < 0) first = y;
                last = y;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// The status line's text drawn here in red with the program's font at a cell height.
int inkHeightOfStatusFont(const std::wstring& text, int cellHeight) {
    LOGFONTW font{};
    font.lfHeight = cellHeight;
    font.lfWeight = 600;
    font.lfOutPrecision = OUT_STRING_PRECIS;
    font.lfClipPrecision = CLIP_STROKE_PRECIS;
    font.lfQuality = ANTIALIASED_QUALITY;
    lstrcpynW(font.lfFaceName, L"Microsoft Sans Serif", LF_FACESIZE);
    HFONT made = CreateFontIndirectW(&font);
    const int width = cellHeight * 40, height = cellHeight * 2;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
    HGDIOBJ previousFont = SelectObject(dc, made);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 0, 0));
    TextOutW(dc, 4, cellHeight / 2, text.c_str(), static_cast<int>(text.size()));
    GdiFlush();
    Capture capture;
    capture.width = width;
    capture.height = height;
    capture.pixels.assign(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + width * height);
    SelectObject(dc, previousFont);
    SelectObject(dc, previousBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteObject(made);
    return inkHeight(capture, rgb(255, 0, 0));
}

// What the program sets in pixels follows the display's DPI: the status line's text is drawn at
// 25 pixels scaled by dpi / 96 (1.5 times as tall at 144 DPI as at 96), and the list's columns
// share its width less a scroll bar of this DPI. Run at 96 and at 144 (the dpi144 run).
TEST_F(Seamwright, StatusTextAndColumnsFollowTheDpi) {
    const int dpi = displayDpi();
    SCOPED_TRACE(std::to_string(dpi) + " DPI");
    start();
    ASSERT_TRUE(sendCommand(dialog, IDC_JOIN));
    const std::wstring refusal = L"List is empty, no files to join!";
    ASSERT_EQ(text(IDC_STATUS), refusal);
    const uint32_t red = rgb(255, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return textPixels(dialog, IDC_STATUS, red) > 30; }));
    Capture status;
    ASSERT_TRUE(captureControl(dialog, IDC_STATUS, status));
    const int shown = inkHeight(status, red);
    const int at96 = inkHeightOfStatusFont(refusal, statusFontHeightAt96);
    const int atDpi = inkHeightOfStatusFont(refusal, windowScaleAt(dpi).statusFontHeight);
    EXPECT_NEAR(shown, atDpi, 1);
    EXPECT_NEAR(shown, at96 * dpi / 96.0, 2) << "text " << shown << " px tall, " << at96 << " at 96 DPI";

    RECT client{};
    GetClientRect(list, &client);
    const int shared = client.right - GetSystemMetrics(SM_CXVSCROLL);
    const int widths[] = {shared * 8 / 10, shared / 10, shared / 10};
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0), widths[column]) << "column " << column;
    }
    closeAndExpectCleanExit();
}

// Windows sends WM_DPICHANGED when the window is dragged to a monitor of another DPI (Wine, with
// its one DPI, never does): sent here as Windows would, half as many pixels per inch again. The
// window takes the suggested rectangle, the status font is made anew at the new DPI, the columns
// keep their share and the hash group moves the controls by its height at the new DPI.
TEST_F(Seamwright, AMoveToAMonitorOfAnotherDpiScalesWhatItSetsInPixels) {
    start();
    const int dpi = displayDpi(), newDpi = dpi * 3 / 2;
    int widths[3];
    for (int column = 0; column < 3; ++column) {
        widths[column] = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0));
    }
    RECT frame{};
    ASSERT_TRUE(GetWindowRect(dialog, &frame));
    RECT suggested{frame.left + 8, frame.top + 4, frame.left + 8 + (frame.right - frame.left) * 3 / 2,
                   frame.top + 4 + (frame.bottom - frame.top) * 3 / 2};
    const RECT wanted = suggested;
    ASSERT_EQ(sendWithRemote(dialog, WM_DPICHANGED, MAKEWPARAM(newDpi, newDpi), suggested), 0);
    RECT now{};
    GetWindowRect(dialog, &now);
    EXPECT_TRUE(EqualRect(&now, &wanted));
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0), rescaledWidth(widths[column], dpi, newDpi))
            << "column " << column;
    }

    ASSERT_TRUE(sendCommand(dialog, IDC_JOIN));
    const std::wstring refusal = L"List is empty, no files to join!";
    ASSERT_EQ(text(IDC_STATUS), refusal);
    const uint32_t red = rgb(255, 0, 0);
    const int expected = inkHeightOfStatusFont(refusal, windowScaleAt(newDpi).statusFontHeight);
    Capture status;
    EXPECT_TRUE(waitUntil(
        [&] { return captureControl(dialog, IDC_STATUS, status) && inkHeight(status, red) >= expected - 1; }));
    EXPECT_NEAR(inkHeight(status, red), expected, 1);

    const int shortHeight = windowHeight();
    ASSERT_TRUE(sendCommand(dialog, IDM_DISABLE_HASH));
    EXPECT_EQ(windowHeight(), shortHeight + windowScaleAt(newDpi).hashGroupHeight);
    ASSERT_TRUE(sendCommand(dialog, IDM_DISABLE_HASH));
    EXPECT_EQ(windowHeight(), shortHeight);
    closeAndExpectCleanExit();
}

// Another program (a viewer, a scanner) holds a file open without sharing its deletion.
UniqueHandle holdOpen(const std::wstring& path, DWORD share) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return UniqueHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

// Another program holds the settings file beside the program, sharing nothing, as the window
// closes: the options go to the per-user copy, the next start reads that copy, and once the file
// beside the program is free again it takes the options that follow.
TEST_F(Seamwright, OptionsSetWhileTheSettingsFileIsHeldSurviveARestart) {
    wchar_t appData[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH), 0u);
    const std::wstring userFolder = std::wstring(appData) + L"\\Seamwright";
    // The per-user copy is every copy's of this name in the prefix: none before, none after.
    struct UserCopyRemoved {
        std::wstring folder;
        void remove() const {
            DeleteFileW((folder + L"\\seamwright").c_str());
            RemoveDirectoryW(folder.c_str());
        }
        ~UserCopyRemoved() { remove(); }
    } userCopy{userFolder};
    userCopy.remove();
    writeSettings(defaultSettings);
    start();
    click(IDC_EXIT_WHEN_DONE);
    {
        UniqueHandle held = holdOpen(settingsPath(), 0);
        ASSERT_NE(held, nullptr);
        closeAndExpectCleanExit();
    }
    EXPECT_EQ(readFileBytes(settingsPath()), std::optional<std::string>(defaultSettings));
    EXPECT_TRUE(fileExists(userFolder + L"\\seamwright"));
    start();
    EXPECT_TRUE(checked(IDC_EXIT_WHEN_DONE));
    click(IDC_EXIT_WHEN_DONE);
    closeAndExpectCleanExit();
    start();
    EXPECT_FALSE(checked(IDC_EXIT_WHEN_DONE));
    closeAndExpectCleanExit();
}

// The earlier output is held, so the joined file cannot take its name: it stays beside it, the
// status line says where until the user acts, and no part is deleted.
TEST_F(Seamwright, AHeldOutputKeepsTheJoinedFileBesideIt) {
    const std::wstring a = part(L"h.001", "joined "), b = part(L"h.002", "bytes");
    const std::wstring output = part(L"h.bin", "earlier");
    // Shared for writing, so that the join's look whether the file can be replaced passes.
    UniqueHandle held = holdOpen(output, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(held, nullptr);
    start(L"\"" + a + L"\"");
    ASSERT_EQ(rowCount(), 2);
    setOutputPath(output);
    click(IDC_DELETE_PARTS);
    ASSERT_TRUE(sendCommand(dialog, IDM_RECYCLE_BIN));  // deleted for good
    ASSERT_TRUE(joinOverwriting());
    EXPECT_TRUE(waitForText(controlById(dialog, IDC_STATUS),
                            L"h.bin could not be replaced! Joined file kept as h.bin.partial."))
        << text(IDC_STATUS);
    EXPECT_TRUE(waitForJoinEnd());
    EXPECT_TRUE(waitUntil([&] { return textPixels(dialog, IDC_STATUS, rgb(255, 0, 0)) > 30; }));
    EXPECT_EQ(readFileBytes(output + L".partial"), std::optional<std::string>("joined bytes"));
    EXPECT_EQ(readFileBytes(output), std::optional<std::string>("earlier"));
    EXPECT_TRUE(fileExists(a) && fileExists(b));
    EXPECT_EQ(rowCount(), 2);
    held.reset();
    closeAndExpectCleanExit();
}

// The joined file is written and flushed, and waits for its name while another program holds the
// old file. The session's end, or Close answered Yes, keeps it beside the old file and says so
// before the program goes; the parts stay.
TEST_F(Seamwright, ACompleteOutputWaitingForItsNameIsKeptAtTheSessionsEndAndOnClosing) {
    struct Case {
        const char* name;
        bool sessionEnd;
    } cases[] = {{"the session's end", true}, {"Close, then Yes", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name is tried for about two seconds. Should the tries run out before the close
        // comes, the join ends on its own, the window closes without a question, and the case is
        // made again.
        bool made = false;
        for (int round = 0; round < 5 && !made; ++round) {
            const std::wstring a = part(L"k.001", "joined "), b = part(L"k.002", "bytes");
            const std::wstring output = part(L"k.bin", "earlier");
            const std::wstring kept = output + L".partial";
            UniqueHandle held = holdOpen(output, FILE_SHARE_READ | FILE_SHARE_WRITE);
            ASSERT_NE(held, nullptr);
            start(L"\"" + a + L"\"");
            ASSERT_EQ(rowCount(), 2);
            setOutputPath(output);
            ASSERT_TRUE(joinOverwriting());
            ASSERT_TRUE(waitUntil([&] { return readFileBytes(kept) == std::optional<std::string>("joined bytes"); }));
            if (c.sessionEnd) {
                // Windows sends it; the wait for the join is inside its handling.
                ASSERT_TRUE(SendNotifyMessageW(dialog, WM_ENDSESSION, TRUE, 0));
            } else {
                ASSERT_TRUE(PostMessageW(dialog, WM_CLOSE, 0, 0));
                HWND question = nullptr;
                ASSERT_TRUE(waitUntil([&] {
                    for (HWND box : dialogsOf(process.processId, dialog)) {
                        if (windowText(box) == L"Join operation is in progress!") question = box;
                    }
                    return question != nullptr || !IsWindow(dialog);
                }));
                if (!question) {
                    EXPECT_EQ(waitForExit(process), std::optional<DWORD>(0));
                    held.reset();
                    DeleteFileW(kept.c_str());
                    continue;
                }
                ASSERT_TRUE(answerMessageBox(question, IDYES));
            }
            made = true;
            HWND said = waitForDialog(process.processId, L"Seamwright", dialog);
            ASSERT_NE(said, nullptr);
            EXPECT_EQ(messageBoxText(said), L"k.bin could not be replaced! Joined file kept as k.bin.partial.");
            if (c.sessionEnd) {
                killProcess(process);  // as Windows may, once the session's end is handled
            } else {
                ASSERT_TRUE(answerMessageBox(said, IDOK));
                EXPECT_TRUE(waitForWindowGone(dialog));
                EXPECT_EQ(waitForExit(process), std::optional<DWORD>(0));
            }
            EXPECT_EQ(readFileBytes(kept), std::optional<std::string>("joined bytes"));
            EXPECT_EQ(readFileBytes(output), std::optional<std::string>("earlier"));
            EXPECT_TRUE(fileExists(a) && fileExists(b));
            held.reset();
            DeleteFileW(kept.c_str());
        }
        EXPECT_TRUE(made);
    }
}

// Options changed during a run are written at the session's end, as the process may be ended
// before the window is destroyed.
TEST_F(Seamwright, OptionsAreWrittenAtTheSessionsEnd) {
    start();
    click(IDC_DELETE_PARTS);
    click(IDC_OPEN_FOLDER);
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutW(dialog, WM_ENDSESSION, TRUE, 0, SMTO_ABORTIFHUNG, defaultTimeoutMs, &result));
    killProcess(process);
    start();
    EXPECT_TRUE(checked(IDC_DELETE_PARTS));
    EXPECT_TRUE(checked(IDC_OPEN_FOLDER));
    closeAndExpectCleanExit();
}

// Another program maps the first part into memory as the session ends during an append: the cut
// back fails, the window says so before the program is ended, and the record beside the part
// makes the next start cut it back before it appends, so that no part is in it twice.
TEST_F(Seamwright, AFirstPartLeftLongerAtTheSessionsEndIsCutBackAtTheNextStart) {
    std::string settings = defaultSettings;
    settings[19] = 1;  // no pre-join tests: the pipe's size is unknown
    settings[20] = 1;
    writeSettings(settings);
    const std::wstring first = part(L"m.001", "first"), middle = part(L"m.002", "-middle");
    {
        PipePart pipe;
        ASSERT_TRUE(pipe.valid());
        start(L"\"" + first + L"\" \"" + middle + L"\" \"" + pipe.path + L"\"");
        ASSERT_EQ(rowCount(), 3);
        click(IDC_APPEND);
        ASSERT_TRUE(postCommand(dialog, IDC_JOIN));
        ASSERT_TRUE(waitUntil([&] { return readFileBytes(first) == std::optional<std::string>("first-middle"); }))
            << text(IDC_STATUS);
        ASSERT_TRUE(pipe.send("-block"));
        ASSERT_TRUE(waitUntil([&] { return readFileBytes(first) == std::optional<std::string>("first-middle-block"); }))
            << text(IDC_STATUS);
        // Shared for writing and reading, as the join holds the part open to write.
        UniqueHandle viewer = holdOpen(first, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_NE(viewer, nullptr);
        UniqueHandle mapping(CreateFileMappingW(viewer.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
        ASSERT_NE(mapping, nullptr);
        const void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(SendNotifyMessageW(dialog, WM_ENDSESSION, TRUE, 0));
        // The read from the pipe is given up, the cut back refused while the part is mapped.
        HWND said = waitForDialog(process.processId, L"Seamwright", dialog);
        ASSERT_NE(said, nullptr);
        EXPECT_EQ(messageBoxText(said), L"First file m.001 could not be cut back to 5 bytes!");
        killProcess(process);
        UnmapViewOfFile(view);
    }
    ASSERT_EQ(readFileBytes(first), std::optional<std::string>("first-middle-block"));
    EXPECT_TRUE(fileExists(first + L".cutback"));
    part(L"m.003", "-third");
    start(L"\"" + first + L"\"");
    ASSERT_EQ(rowCount(), 3);
    // Written at the session's end: append is still on.
    ASSERT_TRUE(checked(IDC_APPEND));
    ASSERT_TRUE(postCommand(dialog, IDC_JOIN));
    EXPECT_TRUE(waitForText(controlById(dialog, IDC_STATUS), L"Files joined successfully!")) << text(IDC_STATUS);
    EXPECT_TRUE(waitForJoinEnd());
    EXPECT_EQ(readFileBytes(first), std::optional<std::string>("first-middle-third"));
    EXPECT_FALSE(fileExists(first + L".cutback"));
    closeAndExpectCleanExit();
}

// Deleting the parts for good, one that another program holds stays: it is named in red, and
// "Exit when done" leaves the window open to show it.
TEST_F(Seamwright, APartThatCannotBeDeletedIsNamedInRed) {
    const std::wstring a = part(L"d.001", "12"), b = part(L"d.002", "34"), c = part(L"d.003", "5");
    UniqueHandle held = holdOpen(b, FILE_SHARE_READ);
    ASSERT_NE(held, nullptr);
    start(L"\"" + a + L"\"");
    ASSERT_EQ(rowCount(), 3);
    const std::wstring output = parts.file(L"d.bin");
    setOutputPath(output);
    click(IDC_DELETE_PARTS);
    ASSERT_TRUE(sendCommand(dialog, IDM_RECYCLE_BIN));
    click(IDC_EXIT_WHEN_DONE);
    ASSERT_TRUE(postCommand(dialog, IDC_JOIN));
    EXPECT_TRUE(waitForText(controlById(dialog, IDC_STATUS), L"Part d.002 could not be deleted!")) << text(IDC_STATUS);
    EXPECT_TRUE(waitUntil([&] { return textPixels(dialog, IDC_STATUS, rgb(255, 0, 0)) > 30; }));
    EXPECT_TRUE(waitForJoinEnd());
    EXPECT_TRUE(waitForPostedMessages(dialog));
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(readFileBytes(output), std::optional<std::string>("12345"));
    EXPECT_FALSE(fileExists(a) || fileExists(c));
    EXPECT_TRUE(fileExists(b));
    held.reset();
    closeAndExpectCleanExit();
}

TEST_F(Seamwright, AboutLinksAreBlueWithAHandCursor) {
    start();
    HWND about = openAboutBox();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(bringToForeground(about));
    // Cursor handles are the program's own, so the one over the product name stands for the arrow.
    auto cursorOver = [](HWND control) {
        const POINT centre = centreOnScreen(control);
        SetCursorPos(centre.x, centre.y);
        CURSORINFO cursor{};
        cursor.cbSize = sizeof(cursor);
        return GetCursorInfo(&cursor) ? cursor.hCursor : nullptr;
    };
    HWND name = FindWindowExW(about, nullptr, L"Static", L"Seamwright 1.3.0");
    ASSERT_NE(name, nullptr);
    HCURSOR arrow = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (arrow = cursorOver(name)) != nullptr && cursorOver(name) == arrow; }));
    for (int id : {IDC_WEB_LINK, IDC_MAIL_LINK}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(waitUntil([&] { return textPixels(about, id, rgb(0, 0, 255)) > 20; }));
        HCURSOR overLink = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (overLink = cursorOver(GetDlgItem(about, id))) != arrow && overLink; }));
        EXPECT_TRUE(waitUntil([&] { return cursorOver(name) == arrow; }));
    }
    SetCursorPos(0, 0);
    ASSERT_TRUE(PostMessageW(about, WM_CLOSE, 0, 0));
    EXPECT_TRUE(waitForWindowGone(about));
    closeAndExpectCleanExit();
}

// ---- Checksum files next to the parts (.sfv and .md5) ----

std::string crcOf(const std::string& bytes) {
    Crc32State state = crc32Begin();
    crc32Update(state, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return crc32Text(state);
}

std::string md5Of(const std::string& bytes) {
    Md5Context context;
    md5Begin(context);
    md5Update(context, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return md5FinalText(context);
}

std::string utf8Of(const std::wstring& text) {
    const int needed =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(needed > 0 ? needed : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), needed, nullptr,
                        nullptr);
    return bytes;
}

// Five parts of equal size but the last, so no pre-join question comes.
std::vector<std::string> fiveParts() {
    std::vector<std::string> contents;
    for (int i = 0; i < 5; ++i) contents.push_back(std::string(i == 4 ? 700 : 1000, static_cast<char>('a' + i)));
    return contents;
}

class SeamwrightChecksums : public Seamwright {
protected:
    // Writes the parts base.001 to base.005 and starts the program on the first, with the list kept
    // after the join so that its Status column can be read.
    void startOnParts(const std::wstring& base, const std::vector<std::string>& contents) {
        for (std::size_t i = 0; i < contents.size(); ++i) part(base + L".00" + std::to_wstring(i + 1), contents[i]);
        start(L"\"" + parts.file(base + L".001") + L"\"");
        ASSERT_EQ(rowCount(), static_cast<int>(contents.size()));
        ASSERT_TRUE(sendCommand(dialog, IDM_CLEAR_AFTER_JOIN));
    }
    void joinAndExpect(const std::wstring& statusLine) {
        ASSERT_TRUE(postCommand(dialog, IDC_JOIN));
        EXPECT_TRUE(waitForText(controlById(dialog, IDC_STATUS), statusLine)) << text(IDC_STATUS);
        EXPECT_TRUE(waitForJoinEnd());
    }
    // The next case of a table: no parts, no settings file.
    void startAfresh() {
        ASSERT_TRUE(removeTree(parts.path));
        ASSERT_TRUE(CreateDirectoryW(parts.path.c_str(), nullptr));
        DeleteFileW(settingsPath().c_str());
    }
    std::vector<std::wstring> statusColumn() const {
        std::vector<std::wstring> texts;
        for (int row = 0; row < rowCount(); ++row) texts.push_back(cell(list, row, 2));
        return texts;
    }
};

TEST_F(SeamwrightChecksums, AnSfvChecksEveryPartInTheJoin) {
    struct Case {
        const char* name;
        int flippedPart;  // 0: none
        bool withSfv;
        std::wstring statusLine;
        std::vector<std::wstring> column;
    };
    const std::wstring ok = L"checksum ok";
    const Case cases[] = {
        {"matching", 0, true, L"Files joined successfully! Checksums match.", {ok, ok, ok, ok, ok}},
        {"one byte of the third part flipped",
         3,
         true,
         L"Files joined, but m.avi.003 does not match its checksum!",
         {ok, ok, L"checksum bad", ok, ok}},
        {"no checksum file", 0, false, L"Files joined successfully!", {L"ok", L"ok", L"ok", L"ok", L"ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> contents = fiveParts();
        std::string sfv = "; m.avi\r\n";
        for (std::size_t i = 0; i < contents.size(); ++i)
            sfv += "m.avi.00" + std::to_string(i + 1) + " " + crcOf(contents[i]) + "\r\n";
        if (c.withSfv) part(L"m.avi.sfv", sfv);
        if (c.flippedPart != 0) contents[static_cast<std::size_t>(c.flippedPart - 1)][500] ^= 0x01;
        startOnParts(L"m.avi", contents);
        const LRESULT widthBefore = SendMessageW(list, LVM_GETCOLUMNWIDTH, 2, 0);
        joinAndExpect(c.statusLine);
        EXPECT_EQ(statusColumn(), c.column);
        // Checksum results widen the Status column so that "ok" and "bad" can be told apart; else it stays.
        if (c.withSfv) EXPECT_GT(SendMessageW(list, LVM_GETCOLUMNWIDTH, 2, 0), widthBefore);
        else EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 2, 0), widthBefore);
        // The output is kept either way.
        std::string whole;
        for (const std::string& content : contents) whole += content;
        EXPECT_EQ(readFileBytes(parts.file(L"m.avi")), std::optional<std::string>(whole));
        closeAndExpectCleanExit();
        startAfresh();
    }
}

TEST_F(SeamwrightChecksums, AMismatchWhileAppendingRestoresTheFirstPart) {
    std::vector<std::string> contents = fiveParts();
    std::string sfv;
    for (std::size_t i = 0; i < contents.size(); ++i)
        sfv += "r.avi.00" + std::to_string(i + 1) + " " + crcOf(contents[i]) + "\r\n";
    part(L"r.avi.sfv", sfv);
    contents[2][10] ^= 0x01;
    startOnParts(L"r.avi", contents);
    click(IDC_APPEND);
    joinAndExpect(L"r.avi.003 does not match its checksum! First file restored.");
    EXPECT_EQ(readFileBytes(parts.file(L"r.avi.001")), std::optional<std::string>(contents[0]));
    const std::wstring ok = L"checksum ok";
    EXPECT_EQ(statusColumn(), (std::vector<std::wstring>{ok, ok, L"checksum bad", ok, ok}));
    EXPECT_TRUE(fileExists(parts.file(L"r.avi.002")));
    closeAndExpectCleanExit();
}

// A join that does not match its checksums leaves an earlier file of the output's name byte for
// byte, and keeps its result beside it.
TEST_F(SeamwrightChecksums, AMismatchLeavesAnEarlierOutputAsItWas) {
    std::vector<std::string> contents = fiveParts();
    std::string sfv;
    for (std::size_t i = 0; i < contents.size(); ++i)
        sfv += "n.bin.00" + std::to_string(i + 1) + " " + crcOf(contents[i]) + "\r\n";
    part(L"n.bin.sfv", sfv);
    contents[2][10] ^= 0x01;
    const std::string earlier = "an earlier n.bin";
    part(L"n.bin", earlier);
    startOnParts(L"n.bin", contents);
    ASSERT_EQ(text(IDC_OUTPUT_PATH), parts.file(L"n.bin"));
    ASSERT_TRUE(joinOverwriting());
    EXPECT_TRUE(waitForText(controlById(dialog, IDC_STATUS),
                            L"n.bin.003 does not match its checksum! Joined file kept as n.bin.partial."))
        << text(IDC_STATUS);
    EXPECT_TRUE(waitForJoinEnd());
    std::string whole;
    for (const std::string& content : contents) whole += content;
    EXPECT_EQ(readFileBytes(parts.file(L"n.bin")), std::optional<std::string>(earlier));
    EXPECT_EQ(readFileBytes(parts.file(L"n.bin.partial")), std::optional<std::string>(whole));
    const std::wstring ok = L"checksum ok";
    EXPECT_EQ(statusColumn(), (std::vector<std::wstring>{ok, ok, L"checksum bad", ok, ok}));
    closeAndExpectCleanExit();
}

// Every checksum file is read whatever the hash boxes show, an appended result is checked as a new
// output would be, and a mismatch deletes no part.
TEST_F(SeamwrightChecksums, ChecksumFilesAreReadWhateverTheHashBoxesShow) {
    struct Case {
        const char* name;
        bool append;
        std::function<std::string(const std::vector<std::string>& contents, const std::string& whole)> checksumFile;
        std::wstring checksumName;
        std::wstring statusLine;
    };
    const Case cases[] = {
        {"an md5 of the parts, MD5 off, a damaged part", false,
         [](const std::vector<std::string>& contents, const std::string&) {
             std::string md5;
             for (std::size_t i = 0; i < contents.size(); ++i) {
                 md5 += md5Of(i == 1 ? contents[i] + "x" : contents[i]) + " *k.bin.00" + std::to_string(i + 1) + "\n";
             }
             return md5;
         },
         L"k.md5", L"Files joined, but k.bin.002 does not match its checksum!"},
        {"an sfv of the joined file, appending", true,
         [](const std::vector<std::string>&, const std::string& whole) {
             return "k.bin " + crcOf(whole + "x") + "\r\n";
         },
         L"k.sfv", L"k.bin does not match its checksum! First file restored."},
        {"an md5 of the joined file, appending, MD5 off", true,
         [](const std::vector<std::string>&, const std::string&) { return "MD5 (k.bin) = " + std::string(32, '0'); },
         L"k.md5", L"k.bin does not match its checksum! First file restored."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> contents = fiveParts();
        std::string whole;
        for (const std::string& content : contents) whole += content;
        part(c.checksumName, c.checksumFile(contents, whole));
        startOnParts(L"k.bin", contents);
        click(IDC_DELETE_PARTS);
        if (c.append) click(IDC_APPEND);
        joinAndExpect(c.statusLine);
        for (std::size_t i = 0; i < contents.size(); ++i) {
            EXPECT_EQ(readFileBytes(parts.file(L"k.bin.00" + std::to_wstring(i + 1))),
                      std::optional<std::string>(contents[i]))
                << i;
        }
        EXPECT_EQ(rowCount(), 5);
        closeAndExpectCleanExit();
        startAfresh();
    }
}

TEST_F(SeamwrightChecksums, AnMd5ThatListsTheJoinedFile) {
    struct Case {
        const char* name;
        bool matching;
        std::wstring statusLine;
    };
    const Case cases[] = {
        {"matching", true, L"Files joined successfully! Checksums match."},
        {"not matching", false, L"Files joined, but v.bin does not match its checksum!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> contents = fiveParts();
        std::string whole;
        for (const std::string& content : contents) whole += content;
        part(L"v.md5", "MD5 (v.bin) = " + (c.matching ? md5Of(whole) : std::string(32, '0')) + "\n");
        startOnParts(L"v.bin", contents);
        ASSERT_TRUE(postCommand(dialog, IDM_DISABLE_HASH));  // show the hash group
        ASSERT_TRUE(waitUntil([&] { return IsWindowVisible(controlById(dialog, IDC_MD5_CHECK)) != 0; }));
        click(IDC_MD5_CHECK);
        joinAndExpect(c.statusLine);
        const std::string digest = md5Of(whole);
        EXPECT_EQ(text(IDC_MD5_BOX), std::wstring(digest.begin(), digest.end()));
        EXPECT_EQ(statusColumn(), std::vector<std::wstring>(5, L"ok"));  // the parts themselves are not listed
        closeAndExpectCleanExit();
        startAfresh();
    }
}

// A recovery set next to the parts: the slices found damaged are rebuilt into the output, the parts
// that held them show "repaired" and stay as they were.
TEST_F(SeamwrightChecksums, ARecoverySetRepairsDamagedParts) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::size_t>> flips;  // part number, byte
        std::wstring statusLine;
        std::vector<std::wstring> column;
    };
    const std::wstring ok = L"checksum ok", repaired = L"repaired";
    const Case cases[] = {
        {"one byte of the third part flipped",
         {{3, 500}},
         L"Files joined and repaired (1 slice rebuilt).",
         {ok, ok, repaired, ok, ok}},
        {"a byte of the first part and of the short last part flipped",
         {{1, 5}, {5, 650}},
         L"Files joined and repaired (2 slices rebuilt).",
         {repaired, ok, ok, ok, repaired}},
    };
    const auto bytesOf = [](const unsigned char* data, std::size_t size) {
        return std::string(reinterpret_cast<const char*>(data), size);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> contents;
        std::string whole;
        for (int i = 1; i <= 5; ++i) {
            contents.push_back(recovery_fixture::part(i));
            whole += contents.back();
        }
        for (const auto& [number, at] : c.flips) contents[static_cast<std::size_t>(number - 1)][at] ^= 0x01;
        part(L"p.avi.par2", bytesOf(recovery_fixture::indexVolume, sizeof recovery_fixture::indexVolume));
        part(L"p.avi.vol0+3.par2", bytesOf(recovery_fixture::recoveryVolume, sizeof recovery_fixture::recoveryVolume));
        startOnParts(L"p.avi", contents);
        joinAndExpect(c.statusLine);
        EXPECT_EQ(statusColumn(), c.column);
        EXPECT_EQ(readFileBytes(parts.file(L"p.avi")), std::optional<std::string>(whole));
        EXPECT_FALSE(fileExists(parts.file(L"p.avi.partial")));
        for (std::size_t i = 0; i < contents.size(); ++i) {
            EXPECT_EQ(readFileBytes(parts.file(L"p.avi.00" + std::to_wstring(i + 1))),
                      std::optional<std::string>(contents[i]));
        }
        closeAndExpectCleanExit();
        startAfresh();
    }
}

// A part missing with too little recovery data to rebuild it, "Delete parts when done" on: the status
// stays red, the output is the parts as copied (no hole where the missing one belongs) and every
// part stays on disk.
TEST_F(SeamwrightChecksums, ARepairThatCannotBeDoneDeletesNoPart) {
    const auto bytesOf = [](const unsigned char* data, std::size_t size) {
        return std::string(reinterpret_cast<const char*>(data), size);
    };
    std::string copied;
    std::vector<std::wstring> kept;
    for (int i = 1; i <= 5; ++i) {
        if (i == 2) continue;  // its five slices are more than the three recovery slices
        const std::wstring name = L"p.avi.00" + std::to_wstring(i);
        part(name, recovery_fixture::part(i));
        kept.push_back(parts.file(name));
        copied += recovery_fixture::part(i);
    }
    part(L"p.avi.par2", bytesOf(recovery_fixture::indexVolume, sizeof recovery_fixture::indexVolume));
    part(L"p.avi.vol0+3.par2", bytesOf(recovery_fixture::recoveryVolume, sizeof recovery_fixture::recoveryVolume));
    // Listed on the command line: the gap stops the loading of siblings.
    std::wstring arguments;
    for (const std::wstring& path : kept) arguments += L"\"" + path + L"\" ";
    start(arguments);
    ASSERT_EQ(rowCount(), 4);
    ASSERT_TRUE(sendCommand(dialog, IDM_CLEAR_AFTER_JOIN));
    ASSERT_TRUE(sendCommand(dialog, IDM_TEST_MISSING));
    click(IDC_DELETE_PARTS);
    joinAndExpect(L"Cannot repair: 2 more recovery slices needed!");
    EXPECT_TRUE(readFileBytes(parts.file(L"p.avi")) == std::optional<std::string>(copied));
    for (const std::wstring& path : kept) EXPECT_TRUE(fileExists(path)) << std::string(path.begin(), path.end());
    EXPECT_EQ(rowCount(), 4);
    closeAndExpectCleanExit();
}

// A set of the joined file with a part missing or cut short: the slices after the gap are found
// where they now lie, and only those that held lost bytes are rebuilt from the five recovery slices.
TEST_F(SeamwrightChecksums, SlicesMovedByAGapInTheJoinedFileAreFound) {
    struct Case {
        const char* name;
        int damagedPart;
        std::size_t keptBytes;  // of that part; 0: the part is missing
        std::wstring statusLine;
    };
    const Case cases[] = {
        // p.avi.002 held slices 5 to 9; of p.avi.003, [2650, 3000) is lost: slices 13 and 14.
        {"the second part missing", 2, 0, L"Files joined and repaired (5 slices rebuilt)."},
        {"the third part cut to 650 bytes", 3, 650, L"Files joined and repaired (2 slices rebuilt)."},
    };
    const auto bytesOf = [](const unsigned char* data, std::size_t size) {
        return std::string(reinterpret_cast<const char*>(data), size);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string whole;
        for (int i = 1; i <= 5; ++i) whole += recovery_fixture::part(i);
        part(L"p.avi.par2", bytesOf(recovery_fixture::joinedIndexVolume, sizeof recovery_fixture::joinedIndexVolume));
        part(L"p.avi.vol0+5.par2",
             bytesOf(recovery_fixture::joinedRecoveryVolume, sizeof recovery_fixture::joinedRecoveryVolume));
        // Every part there on the command line: loading the siblings of the first would stop at a gap.
        std::wstring commandLine;
        for (int i = 1; i <= 5; ++i) {
            std::string content = recovery_fixture::part(i);
            if (i == c.damagedPart && c.keptBytes == 0) continue;
            if (i == c.damagedPart) content.resize(c.keptBytes);
            commandLine += L" \"" + part(L"p.avi.00" + std::to_wstring(i), content) + L"\"";
        }
        start(commandLine.substr(1));
        ASSERT_EQ(rowCount(), c.keptBytes == 0 ? 4 : 5);
        ASSERT_TRUE(sendCommand(dialog, IDM_CLEAR_AFTER_JOIN));
        // The gap and the odd size are what is tested here, not the questions about them.
        ASSERT_TRUE(sendCommand(dialog, IDM_TEST_MISSING));
        ASSERT_TRUE(sendCommand(dialog, IDM_TEST_SIZES));
        joinAndExpect(c.statusLine);
        EXPECT_EQ(readFileBytes(parts.file(L"p.avi")), std::optional<std::string>(whole));
        EXPECT_FALSE(fileExists(parts.file(L"p.avi.partial")));
        closeAndExpectCleanExit();
        startAfresh();
    }
}

TEST_F(SeamwrightChecksums, NamesOutsideTheAnsiCodePageMatchInUtf8) {
    // Devanagari and Cyrillic: no ANSI code page holds both.
    const std::wstring base = L"\u0915\u0444\u0430\u0439\u043b.bin";
    BOOL lost = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, base.c_str(), -1, nullptr, 0, nullptr, &lost);
    ASSERT_TRUE(lost);
    const std::vector<std::string> contents = fiveParts();
    std::string sfv = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < contents.size(); ++i) {
        // Upper-case Cyrillic in the listing: names match without regard to case.
        const std::wstring listed =
            (i == 1 ? L"\u0915\u0424\u0410\u0419\u041b.BIN" : base) + L".00" + std::to_wstring(i + 1);
        sfv += utf8Of(listed) + " " + crcOf(contents[i]) + "\n";
    }
    part(L"names.sfv", sfv);
    startOnParts(base, contents);
    joinAndExpect(L"Files joined successfully! Checksums match.");
    EXPECT_EQ(statusColumn(), std::vector<std::wstring>(5, L"checksum ok"));
    closeAndExpectCleanExit();
}

// The digests the system computes (bcrypt), so that these lists do not depend on the program's own code.
std::string systemDigest(bool sha256, const std::string& bytes) {
    BCRYPT_ALG_HANDLE provider = nullptr;
    LPCWSTR algorithm = sha256 ? BCRYPT_SHA256_ALGORITHM : BCRYPT_SHA1_ALGORITHM;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider, algorithm, nullptr, 0))) return {};
    BCRYPT_HASH_HANDLE hash = nullptr;
    std::vector<UCHAR> digest(sha256 ? 32 : 20);
    bool ok = BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0)) &&
              BCRYPT_SUCCESS(BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                                            static_cast<ULONG>(bytes.size()), 0)) &&
              BCRYPT_SUCCESS(BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
    if (hash) BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(provider, 0);
    if (!ok) return {};
    std::string text;
    static const char digits[] = "0123456789abcdef";
    for (UCHAR b : digest) {
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text;
}

TEST_F(SeamwrightChecksums, Sha256AndSha1ListsCheckThePartsAndTheResult) {
    enum class Form { Plain, Tagged };  // "hash  name" as sha256sum writes it, or its --tag form
    struct Case {
        const char* name;
        const wchar_t* listName;
        bool sha256;  // else SHA-1
        Form form;
        bool listParts;
        bool listResult;
        bool resultWrong;
        int flippedPart;  // 0: none
        std::wstring statusLine;
        std::vector<std::wstring> column;
    };
    const std::wstring ok = L"checksum ok", bad = L"checksum bad",
                       match = L"Files joined successfully! Checksums match.";
    const std::vector<std::wstring> allOk(5, ok), plain(5, L"ok");
    const Case cases[] = {
        {"SHA256SUMS of the parts and the result", L"SHA256SUMS", true, Form::Plain, true, true, false, 0, match,
         allOk},
        {"the tagged form", L"SHA256SUMS", true, Form::Tagged, true, true, false, 0, match, allOk},
        {"one byte of the fourth part flipped",
         L"SHA256SUMS",
         true,
         Form::Plain,
         true,
         true,
         false,
         4,
         L"Files joined, but s.bin.004 does not match its checksum!",
         {ok, ok, ok, bad, ok}},
        {"a .sha1 of the result that matches", L"s.sha1", false, Form::Plain, false, true, false, 0, match, plain},
        {"a .sha1 of the result that does not match", L"s.sha1", false, Form::Tagged, false, true, true, 0,
         L"Files joined, but s.bin does not match its checksum!", plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> contents = fiveParts();
        std::string whole;
        for (const std::string& content : contents) whole += content;
        const char* tag = c.sha256 ? "SHA256" : "SHA1";
        auto line = [&](const std::string& name, const std::string& digest) {
            return c.form == Form::Plain ? digest + "  " + name + "\n"
                                         : std::string(tag) + " (" + name + ") = " + digest + "\n";
        };
        std::string list;
        for (std::size_t i = 0; c.listParts && i < contents.size(); ++i) {
            const std::string digest = systemDigest(c.sha256, contents[i]);
            ASSERT_FALSE(digest.empty());
            list += line("s.bin.00" + std::to_string(i + 1), digest);
        }
        if (c.listResult) {
            std::string digest = systemDigest(c.sha256, whole);
            ASSERT_FALSE(digest.empty());
            if (c.resultWrong) digest[0] = digest[0] == '0' ? '1' : '0';
            list += line("s.bin", digest);
        }
        part(c.listName, list);
        if (c.flippedPart != 0) contents[static_cast<std::size_t>(c.flippedPart - 1)][300] ^= 0x20;
        startOnParts(L"s.bin", contents);
        joinAndExpect(c.statusLine);
        EXPECT_EQ(statusColumn(), c.column);
        closeAndExpectCleanExit();
        startAfresh();
    }
}

}  // namespace
