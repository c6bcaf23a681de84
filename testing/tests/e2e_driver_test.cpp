// The driver against e2e_target.exe, a program whose window, colours and reports are known.
#include "e2e_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>

namespace {

using namespace e2e;

const wchar_t* const targetName = L"e2e_target.exe";

TEST(E2eDriverProcess, ExitCodesPassWhole32Bits) {
    struct Case {
        const wchar_t* arguments;
        DWORD expected;
    };
    const Case cases[] = {
        {L"exit 0", 0},
        {L"exit 255", 255},
        {L"exit 256", 256},
        {L"exit 3000000000", 3000000000u},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.expected);
        Process process;
        ASSERT_TRUE(startProgram(process, commandLineFor(targetName, row.arguments)));
        // A loaded machine can take seconds to start a process under Wine.
        EXPECT_EQ(waitForExit(process, 30000), std::optional<DWORD>(row.expected));
        EXPECT_FALSE(isRunning(process));
    }
}

TEST(E2eDriverProcess, MissingProgramFailsToStart) {
    Process process;
    EXPECT_FALSE(startProgram(process, commandLineFor(L"no-such-program.exe")));
    EXPECT_FALSE(process.handle);
    EXPECT_EQ(waitForExit(process, 10), std::nullopt);
}

TEST(E2eDriverProcess, HungProgramTimesOutAndDiesWithItsRecord) {
    HANDLE watch = nullptr;
    {
        Process process;
        ASSERT_TRUE(startProgram(process, commandLineFor(targetName, L"hang")));
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), process.handle.get(), GetCurrentProcess(), &watch, SYNCHRONIZE,
                                    FALSE, 0));
        EXPECT_EQ(waitForExit(process, 200), std::nullopt);
        EXPECT_TRUE(isRunning(process));
    }
    EXPECT_EQ(WaitForSingleObject(watch, 0), WAIT_OBJECT_0);
    CloseHandle(watch);
}

TEST(E2eDriverProcess, KillEndsAProgramWithTheGivenCode) {
    Process process;
    ASSERT_TRUE(startProgram(process, commandLineFor(targetName, L"hang")));
    killProcess(process, 77);
    EXPECT_EQ(waitForExit(process), std::optional<DWORD>(77));
}

TEST(E2eDriverProcess, ConsoleModes) {
    struct Case {
        ConsoleMode mode;
        DWORD hasConsoleWindow;
    };
    const Case cases[] = {{ConsoleMode::newConsole, 1}, {ConsoleMode::detached, 0}};
    for (const Case& row : cases) {
        SCOPED_TRACE(static_cast<int>(row.mode));
        StartOptions options;
        options.console = row.mode;
        Process process;
        ASSERT_TRUE(startProgram(process, commandLineFor(targetName, L"console"), options));
        EXPECT_EQ(waitForExit(process), std::optional<DWORD>(row.hasConsoleWindow));
    }
}

TEST(E2eDriverProcess, WorkingDirectoryIsPassed) {
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    StartOptions options;
    options.workingDirectory = folder.path;
    Process process;
    ASSERT_TRUE(startProgram(process, commandLineFor(targetName, L"cwd"), options));
    ASSERT_EQ(waitForExit(process), std::optional<DWORD>(0));
    const auto bytes = readFileBytes(folder.file(L"cwd.txt"));
    ASSERT_TRUE(bytes.has_value());
    const std::wstring written(reinterpret_cast<const wchar_t*>(bytes->data()), bytes->size() / sizeof(wchar_t));
    EXPECT_EQ(_wcsicmp(written.c_str(), folder.path.c_str()), 0);
}

TEST(E2eDriverFiles, TempFolderRemovesItselfWithItsContents) {
    std::wstring path;
    {
        TempFolder folder;
        path = folder.path;
        ASSERT_TRUE(fileExists(path));
        ASSERT_TRUE(writeFileBytes(folder.file(L"a.bin"), std::string("\0\1\2", 3)));
        ASSERT_TRUE(CreateDirectoryW(folder.file(L"sub").c_str(), nullptr));
        ASSERT_TRUE(writeFileBytes(folder.file(L"sub\\b.txt"), std::string("text")));
        EXPECT_EQ(readFileBytes(folder.file(L"a.bin")), std::optional<std::string>(std::string("\0\1\2", 3)));
        EXPECT_EQ(readFileBytes(folder.file(L"sub\\b.txt"), 3), std::nullopt);  // over the limit
        EXPECT_EQ(readFileBytes(folder.file(L"missing")), std::nullopt);
    }
    EXPECT_FALSE(fileExists(path));
}

// One running target window per test.
class E2eDriverWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(startProgram(process, commandLineFor(targetName)));
        WindowFilter filter;
        filter.className = L"E2eTarget";
        window = waitForWindow(process.processId, filter);
        ASSERT_NE(window, nullptr);
        label = controlById(window, 102);
        ASSERT_TRUE(waitForText(label, L"ready"));
    }

    Process process;
    HWND window = nullptr;
    HWND label = nullptr;
};

TEST_F(E2eDriverWindow, FindsWindowsAndReadsTexts) {
    EXPECT_EQ(windowText(window), L"e2e target");
    EXPECT_EQ(className(window), L"E2eTarget");
    EXPECT_EQ(windowText(controlById(window, 101)), L"Press");
    const auto windows = topLevelWindows(process.processId);
    EXPECT_NE(std::find(windows.begin(), windows.end(), window), windows.end());
    WindowFilter byTitle;
    byTitle.title = L"e2e target";
    EXPECT_EQ(findWindows(process.processId, byTitle), std::vector<HWND>{window});
    byTitle.title = L"other";
    EXPECT_TRUE(findWindows(process.processId, byTitle).empty());
    EXPECT_EQ(waitForWindowWhere(process.processId, [](HWND w) { return windowText(w) == L"e2e target"; }), window);
    EXPECT_EQ(waitForWindowWhere(
                  process.processId, [](HWND) { return false; }, 50),
              nullptr);
    EXPECT_TRUE(dialogsOf(process.processId).empty());
}

TEST_F(E2eDriverWindow, CommandsAndPostedKeys) {
    ASSERT_TRUE(sendCommand(window, 101));
    EXPECT_EQ(windowText(label), L"clicked 1");
    ASSERT_TRUE(postCommand(window, 101));
    EXPECT_TRUE(waitForText(label, L"clicked 2"));
    ASSERT_TRUE(postKey(window, VK_F5));
    EXPECT_TRUE(waitForText(label, L"key " + std::to_wstring(VK_F5)));
}

// Once the wait returns, the posted keys have been handled, and so have the characters that
// their translation posted after them: no waiting for a text.
TEST_F(E2eDriverWindow, WaitForPostedMessagesCoversTheKeysCharacters) {
    HWND typed = controlById(window, 103);
    ASSERT_NE(typed, nullptr);
    for (const wchar_t* keys : {L"A", L"BCD"}) {
        const std::wstring before = windowText(typed);
        std::wstring expected = before;
        for (const wchar_t* key = keys; *key; ++key) {
            ASSERT_TRUE(postKey(window, *key));
            expected += static_cast<wchar_t>(towlower(*key));
        }
        ASSERT_TRUE(waitForPostedMessages(label));  // any window of the thread will do
        EXPECT_EQ(windowText(typed), expected);
        EXPECT_EQ(windowText(label), L"key " + std::to_wstring(keys[wcslen(keys) - 1]));
    }
    EXPECT_TRUE(IsWindowVisible(window));  // the marker leaves no trace
}

TEST_F(E2eDriverWindow, RealKeysCarryModifierState) {
    const std::wstring withControl = L"key ctrl+" + std::to_wstring('K');
    EXPECT_TRUE(pressKeys(window, {VK_CONTROL, 'K'}, [&] { return windowText(label) == withControl; }))
        << windowText(label);
    EXPECT_TRUE(waitUntil([] { return GetAsyncKeyState(VK_CONTROL) >= 0; }));  // released afterwards
    ASSERT_TRUE(pressKeys(window, {'K'}));
    EXPECT_TRUE(waitForText(label, L"key " + std::to_wstring('K'))) << windowText(label);
}

TEST_F(E2eDriverWindow, MouseClickAtScreenPoint) {
    ASSERT_TRUE(bringToForeground(window));
    ASSERT_TRUE(clickAt(centreOnScreen(controlById(window, 101))));
    EXPECT_TRUE(waitForText(label, L"clicked 1")) << windowText(label);
}

TEST_F(E2eDriverWindow, MessageBoxIsFoundReadAndAnswered) {
    struct Case {
        int button;
        const wchar_t* report;
    };
    const Case cases[] = {{IDNO, L"answer 7"}, {IDYES, L"answer 6"}};
    for (const Case& row : cases) {
        ASSERT_TRUE(postCommand(window, 201));
        HWND box = waitForDialog(process.processId, L"e2e question", window);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(ownerOf(box), window);
        EXPECT_EQ(dialogsOf(process.processId, window), std::vector<HWND>{box});
        EXPECT_EQ(messageBoxText(box), L"Proceed with the test?");
        EXPECT_FALSE(answerMessageBox(box, IDCANCEL));  // a Yes/No box has no Cancel button
        ASSERT_TRUE(answerMessageBox(box, row.button));
        EXPECT_TRUE(waitForWindowGone(box));
        EXPECT_TRUE(waitForText(label, row.report)) << windowText(label);
    }
}

TEST_F(E2eDriverWindow, DroppedFilesArriveWithPoint) {
    TempFolder folder;
    const std::wstring first = folder.file(L"first part.001");
    const std::wstring second = folder.file(L"\u00e9t\u00e9.002");
    ASSERT_TRUE(dropFiles(window, {first, second}, POINT{12, 34}));
    EXPECT_TRUE(waitForText(label, L"drop 2 at 12,34: " + first + L"|" + second)) << windowText(label);
}

TEST_F(E2eDriverWindow, CaptureSeesKnownColoursAndChanges) {
    const RECT client = clientRectOnScreen(window);
    EXPECT_EQ(client.right - client.left, 300);
    EXPECT_EQ(client.bottom - client.top, 200);
    Capture before;
    ASSERT_TRUE(
        waitUntil([&] { return captureClient(window, before) && pixelAt(before, 10, 10) == rgb(200, 30, 40); }));
    EXPECT_EQ(pixelAt(before, 160, 90), rgb(30, 60, 200));
    EXPECT_EQ(pixelAt(before, 300, 0), 0xFFFFFFFFu);
    EXPECT_EQ(countPixels(before, rgb(200, 30, 40)), 150u * 100u);

    Capture again;
    ASSERT_TRUE(captureClient(window, again));
    EXPECT_EQ(countDifferentPixels(before, again), 0u);

    ASSERT_TRUE(sendCommand(window, 202));  // swaps the two panels
    Capture after;
    ASSERT_TRUE(waitUntil([&] { return captureClient(window, after) && pixelAt(after, 10, 10) == rgb(30, 60, 200); }));
    EXPECT_EQ(countDifferentPixels(before, after), 300u * 100u);
    EXPECT_EQ(countDifferentPixels(before, after, 255), 0u);

    TempFolder folder;
    ASSERT_TRUE(saveBmp(after, folder.file(L"after.bmp")));
    const auto bmp = readFileBytes(folder.file(L"after.bmp"));
    ASSERT_TRUE(bmp.has_value());
    EXPECT_EQ(bmp->substr(0, 2), "BM");
    EXPECT_EQ(bmp->size(), 14u + 40u + 300u * 200u * 4u);
}

TEST_F(E2eDriverWindow, ClosingEndsWithExitCodeZero) {
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_TRUE(waitForWindowGone(window));
    EXPECT_EQ(waitForExit(process), std::optional<DWORD>(0));
}

}  // namespace
