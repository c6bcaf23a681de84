// seamwright installed where it cannot write (as under Program Files for a standard user): its
// options live in the user's application data folder, and a settings file next to the program
// (portable use) is read until a per-user one written later exists. Run by readonly_program_folders, which makes the
// folders read-only for everyone and names them in SEAMWRIGHT_READONLY_FOLDERS (a Unix path).
#include "e2e_driver.h"
#include "resource_ids.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>

namespace {

using namespace e2e;

// Version 1, revision 7, the defaults, with the byte at `offset` set.
std::string settingsWith(std::size_t offset) {
    std::string bytes("\x01\x00\x07\x00\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00", 22);
    bytes[offset] = 1;
    return bytes;
}
// The options a written file carries: all but its last byte, the number of the write.
std::optional<std::string> optionBytes(const std::optional<std::string>& file) {
    if (!file || file->size() != 22) return std::nullopt;
    return file->substr(0, 21);
}
constexpr std::size_t ExitWhenDoneByte = 11;
constexpr std::size_t OpenOutputByte = 12;
constexpr DWORD StartTimeoutMs = 30000;

std::wstring dosPath(const std::string& unixPath) {
    using DosFileName = WCHAR*(CDECL*)(const char*);
    HMODULE kernel = GetModuleHandleW(L"kernel32");
    auto dosFileName =
        kernel
            ? reinterpret_cast<DosFileName>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")))
            : nullptr;
    WCHAR* path = dosFileName ? dosFileName(unixPath.c_str()) : nullptr;
    if (!path) return L"";
    std::wstring result = path;
    HeapFree(GetProcessHeap(), 0, path);
    return result;
}

std::wstring userSettingsFolder() {
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) return L"";
    return std::wstring(folder) + L"\\Seamwright";
}

class ReadOnlyProgramFolder : public testing::Test {
protected:
    void SetUp() override {
        const char* folders = std::getenv("SEAMWRIGHT_READONLY_FOLDERS");
        if (!folders) GTEST_SKIP() << "run through readonly_program_folders";
        root = dosPath(folders);
        ASSERT_FALSE(root.empty());
        userFolder = userSettingsFolder();
        ASSERT_FALSE(userFolder.empty());
        userFile = userFolder + L"\\seamwright";
        // Neither the file nor its folder: the program makes both.
        DeleteFileW(userFile.c_str());
        RemoveDirectoryW(userFolder.c_str());
        ASSERT_FALSE(fileExists(userFolder));
    }

    // The premise: nothing can be created in the program's folder.
    static bool refusesNewFiles(const std::wstring& folder) {
        const std::wstring probe = folder + L"\\probe.tmp";
        HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return true;
        CloseHandle(file);
        DeleteFileW(probe.c_str());
        return false;
    }

    void start(const std::wstring& folder) {
        ASSERT_TRUE(startProgram(process, L"\"" + folder + L"\\seamwright.exe\""));
        // The first program of a fresh Wine session takes longer to show its window.
        dialog = waitForDialog(process.processId, L"Seamwright 1.3.0", nullptr, StartTimeoutMs);
        ASSERT_NE(dialog, nullptr);
    }
    void closeAndExpectCleanExit() {
        ASSERT_TRUE(PostMessageW(dialog, WM_CLOSE, 0, 0));
        EXPECT_TRUE(waitForWindowGone(dialog, StartTimeoutMs));
        EXPECT_EQ(waitForExit(process, StartTimeoutMs), std::optional<DWORD>(0));
    }
    bool checked(int id) const { return SendMessageW(controlById(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

    std::wstring root;
    std::wstring userFolder;
    std::wstring userFile;
    Process process;
    HWND dialog = nullptr;
};

TEST_F(ReadOnlyProgramFolder, OptionsSurviveInTheUsersFolder) {
    const std::wstring folder = root + L"\\plain";
    ASSERT_TRUE(refusesNewFiles(folder));
    start(folder);
    EXPECT_FALSE(checked(IDC_EXIT_WHEN_DONE));
    SendMessageW(controlById(dialog, IDC_EXIT_WHEN_DONE), BM_CLICK, 0, 0);
    closeAndExpectCleanExit();
    EXPECT_EQ(optionBytes(readFileBytes(userFile)), optionBytes(settingsWith(ExitWhenDoneByte)));
    EXPECT_FALSE(fileExists(folder + L"\\seamwright"));

    start(folder);
    EXPECT_TRUE(checked(IDC_EXIT_WHEN_DONE));
    closeAndExpectCleanExit();
}

// A settings file next to the program is read while it is the only one; once the program's folder
// refuses writing, the options go to the per-user file, which is then the later one and wins.
TEST_F(ReadOnlyProgramFolder, AnOptionChangedAfterTheFolderBecameReadOnlySurvivesARestart) {
    const std::wstring folder = root + L"\\portable";
    ASSERT_TRUE(refusesNewFiles(folder));
    const std::optional<std::string> beside = readFileBytes(folder + L"\\seamwright");
    ASSERT_EQ(beside, std::optional<std::string>(settingsWith(OpenOutputByte)));
    start(folder);
    EXPECT_TRUE(checked(IDC_OPEN_OUTPUT));
    EXPECT_FALSE(checked(IDC_EXIT_WHEN_DONE));
    SendMessageW(controlById(dialog, IDC_EXIT_WHEN_DONE), BM_CLICK, 0, 0);
    closeAndExpectCleanExit();
    // The file next to the program cannot take the options, so the per-user one does.
    EXPECT_EQ(readFileBytes(folder + L"\\seamwright"), beside);
    std::string both = settingsWith(OpenOutputByte);
    both[ExitWhenDoneByte] = 1;
    EXPECT_EQ(optionBytes(readFileBytes(userFile)), optionBytes(both));

    start(folder);
    EXPECT_TRUE(checked(IDC_OPEN_OUTPUT));
    EXPECT_TRUE(checked(IDC_EXIT_WHEN_DONE));
    SendMessageW(controlById(dialog, IDC_OPEN_OUTPUT), BM_CLICK, 0, 0);
    closeAndExpectCleanExit();
    EXPECT_EQ(optionBytes(readFileBytes(userFile)), optionBytes(settingsWith(ExitWhenDoneByte)));

    start(folder);
    EXPECT_FALSE(checked(IDC_OPEN_OUTPUT));
    EXPECT_TRUE(checked(IDC_EXIT_WHEN_DONE));
    closeAndExpectCleanExit();
    EXPECT_EQ(readFileBytes(folder + L"\\seamwright"), beside);
}

}  // namespace
