// Each shipped program starts, shows its window and ends cleanly. tools/release runs this next to
// the programs unpacked from each zip, so it checks the very files that are shipped.
#include <e2e_driver.h>
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

struct SmokeCase {
    const wchar_t* program;
    const wchar_t* arguments;
    e2e::WindowFilter window;
    e2e::ConsoleMode console;
    bool closeWindow;  // false: the program ends by itself (promptel's countdown)
    DWORD exitCode;
};

// Generous: a loaded machine may take long to start a program under Wine.
constexpr DWORD startTimeoutMs = 30000;

const SmokeCase smokeCases[] = {
    {L"ovela.exe", L"", {L"#32770", L"Ovela"}, e2e::ConsoleMode::inherit, true, 0},
    {L"seamwright.exe", L"", {L"#32770", L"Seamwright 1.3.0"}, e2e::ConsoleMode::inherit, true, 0},
    // No input reaches the box, so the countdown ends it with the default button.
    {L"promptel.exe",
     L"\"Smoke check\" \"Starts and closes.\" \"OK;Close in $\" /DB=2 /TM=1",
     {L"PromptelBox", L"Smoke check"},
     e2e::ConsoleMode::newConsole,
     false,
     2},
};

TEST(SmokeE2E, EachProgramStartsShowsItsWindowAndEnds) {
    for (const SmokeCase& row : smokeCases) {
        SCOPED_TRACE(testing::Message() << std::string(row.program, row.program + wcslen(row.program)));
        // A folder of its own: seamwright writes its settings file next to itself.
        e2e::TempFolder folder;
        ASSERT_FALSE(folder.path.empty());
        const std::wstring copy = folder.file(row.program);
        ASSERT_TRUE(CopyFileW(e2e::programPath(row.program).c_str(), copy.c_str(), FALSE));
        std::wstring line = L"\"" + copy + L"\"";
        if (*row.arguments) line += std::wstring(L" ") + row.arguments;
        e2e::StartOptions options;
        options.workingDirectory = folder.path;
        options.console = row.console;
        e2e::Process process;
        ASSERT_TRUE(e2e::startProgram(process, line, options));
        const HWND window = e2e::waitForWindow(process.processId, row.window, startTimeoutMs);
        ASSERT_NE(window, nullptr);
        if (row.closeWindow) {
            ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
        }
        EXPECT_TRUE(e2e::waitForWindowGone(window, startTimeoutMs));
        EXPECT_EQ(e2e::waitForExit(process, startTimeoutMs), std::optional<DWORD>(row.exitCode));
    }
}

// A text of the version block, in the block's first language; empty when there is none.
std::wstring versionText(const std::wstring& path, const wchar_t* name) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return L"";
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return L"";
    struct Translation {
        WORD language, codePage;
    };
    Translation* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof(Translation))
        return L"";
    wchar_t key[128];
    std::swprintf(key, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language, translation->codePage, name);
    wchar_t* text = nullptr;
    if (!VerQueryValueW(block.data(), key, reinterpret_cast<void**>(&text), &length) || !text) return L"";
    return std::wstring(text);
}

// The programs' legal texts say what LICENSE says; the maker stays in the company name.
TEST(SmokeE2E, VersionBlocksCarryTheLicence) {
    for (const wchar_t* program : {L"ovela.exe", L"seamwright.exe"}) {
        SCOPED_TRACE(testing::Message() << std::string(program, program + wcslen(program)));
        const std::wstring path = e2e::programPath(program);
        EXPECT_EQ(versionText(path, L"LegalCopyright"), std::wstring(LICENCE_NOTICE) + L"; " + LICENCE_NAME);
        EXPECT_EQ(versionText(path, L"CompanyName"), L"Tandrell");
    }
}

}  // namespace
