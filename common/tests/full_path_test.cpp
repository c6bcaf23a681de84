#include "full_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(FullPath, RelativeNamesAreJoinedToTheCurrentFolder) {
    const fs::path here = fs::current_path();
    const std::wstring longName(300, L'n');  // the whole path is longer than MAX_PATH
    struct Case {
        const char* name;
        std::wstring path;
        std::wstring expected;
    } cases[] = {
        {"a name", L"part.001", (here / L"part.001").wstring()},
        {"a name in a sub-folder", (fs::path(L"sub") / L"part.001").wstring(), (here / L"sub" / L"part.001").wstring()},
        {"an absolute path stays", (here / L"x.bin").wstring(), (here / L"x.bin").wstring()},
        {"a long name", longName, (here / longName).wstring()},
        {"empty stays empty", L"", L""},
#ifdef _WIN32
        {"a parent folder is resolved", L"..\\up.001", (here.parent_path() / L"up.001").wstring()},
        {"a current-folder step is dropped", L".\\p.001", (here / L"p.001").wstring()},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fullPathOf(c.path), c.expected);
    }
}

}  // namespace
