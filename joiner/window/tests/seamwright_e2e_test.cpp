// The seamwright program as a user meets it: the main dialog, its menu and controls, the About box.
#include "e2e_driver.h"
#include "resource_ids.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace e2e;

class SeamwrightWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(startProgram(process, commandLineFor(L"seamwright.exe")));
        dialog = waitForDialog(process.processId, L"Seamwright 1.3.0");
        ASSERT_NE(dialog, nullptr);
    }

    void closeAndExpectCleanExit() {
        ASSERT_TRUE(PostMessageW(dialog, WM_CLOSE, 0, 0));
        EXPECT_TRUE(waitForWindowGone(dialog));
        EXPECT_EQ(waitForExit(process), std::optional<DWORD>(0));
    }

    Process process;
    HWND dialog = nullptr;
};

std::wstring menuText(HMENU menu, UINT position) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
    return text;
}

bool isChecked(HMENU menu, UINT command) { return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_CHECKED) != 0; }

TEST_F(SeamwrightWindow, MainDialogHasItsMenuAndStartState) {
    EXPECT_NE(GetMenu(dialog), nullptr);

    // Menu handles cannot be read from another process everywhere, so the items are read from
    // the program's own menu resource, the one the dialog template names.
    HMODULE program = LoadLibraryExW(programPath(L"seamwright.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    HMENU menu = LoadMenuW(program, MAKEINTRESOURCEW(IDR_MAIN_MENU));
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
        {IDM_RECYCLE_BIN, L"Use Recycle Bin when deleting parts", true},
        {IDM_TEST_MISSING, L"Test for missing parts", true},
        {IDM_TEST_SIZES, L"Test parts size consistency", true},
        {IDM_SORT_LAST_NUMBER, L"&Sort by using only last number in file path (faster)", true},
        {IDM_CLEAR_AFTER_JOIN, L"&Remove all items from list after Join", true},
        {IDM_DISABLE_HASH, L"Disable &hash", false},
        {IDM_DISABLE_AUTOLOAD, L"Disable &auto load parts", false},
        {IDM_RECURSE, L"Recurse sub-&folders", false},
        {IDM_ONLINE_HELP, L"Online &Help", false},
        {IDM_WEBPAGE, L"&Webpage", false},
        {IDM_ABOUT, L"&About", false},
    };
    for (const MenuCase& row : menuCases) {
        SCOPED_TRACE(row.command);
        wchar_t text[128] = {};
        GetMenuStringW(menu, row.command, text, 128, MF_BYCOMMAND);
        EXPECT_STREQ(text, row.text);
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
        HANDLE icon = LoadImageW(program, MAKEINTRESOURCEW(IDI_SEAMWRIGHT), IMAGE_ICON, size, size, 0);
        EXPECT_NE(icon, nullptr);
        if (icon) DestroyIcon(static_cast<HICON>(icon));
    }
    FreeLibrary(program);

    const LONG style = GetWindowLongW(dialog, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    closeAndExpectCleanExit();
}

TEST_F(SeamwrightWindow, ControlsCarryTheirTexts) {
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
        {IDC_HASH_GROUP, L"Button", L" Hash ", true},
        {IDC_CRC_CHECK, L"Button", L" CRC32:", true},
        {IDC_CRC_BOX, L"Edit", L"", true},
        {IDC_MD5_CHECK, L"Button", L" MD5:", true},
        {IDC_MD5_BOX, L"Edit", L"", true},
        {IDC_CLEAR_HASHES, L"Button", L"Clear", true},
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
    EXPECT_EQ(SendMessageW(controlById(dialog, IDC_AUTO_SORT), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(controlById(dialog, IDC_CRC_BOX)));
    EXPECT_FALSE(IsWindowEnabled(controlById(dialog, IDC_MD5_BOX)));
    closeAndExpectCleanExit();
}

TEST_F(SeamwrightWindow, AboutBoxOpensAndCloses) {
    struct Case {
        const char* how;
        bool byEscape;
    };
    const Case cases[] = {{"OK button", false}, {"Escape", true}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.how);
        ASSERT_TRUE(postCommand(dialog, IDM_ABOUT));
        HWND about = waitForDialog(process.processId, L"About Seamwright", dialog);
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(windowText(controlById(about, IDCANCEL)), L"OK");
        EXPECT_EQ(windowText(controlById(about, IDC_WEB_LINK)), L"tandrell.example/seamwright");
        EXPECT_EQ(windowText(controlById(about, IDC_MAIL_LINK)), L"support@tandrell.example");
        if (row.byEscape)
            ASSERT_TRUE(postKey(controlById(about, IDCANCEL), VK_ESCAPE));
        else
            ASSERT_TRUE(answerMessageBox(about, IDCANCEL));
        EXPECT_TRUE(waitForWindowGone(about));
    }
    EXPECT_TRUE(IsWindow(dialog));
    closeAndExpectCleanExit();
}

}  // namespace
