#pragma once
#include <string>
#include <vector>

// One entry the directory search returned: its long name (without the folder) and whether it is
// a folder.
struct ListedName {
    std::wstring name;
    bool isFolder = false;
};

// The directory entries matching a wildcard pattern such as L"C:\\pics\\*.jpg", in the order the
// platform's directory search returns them. Folders whose names match are included, and on
// Windows so are entries whose 8.3 short name matches while the long name does not. Empty when
// the folder does not exist or nothing matches. Wide texts as in file_io.h: UTF-16 on Windows;
// natively the names are UTF-8 on disk.
std::vector<ListedName> listMatchingEntries(const std::wstring& pattern);

// The names alone of listMatchingEntries.
std::vector<std::wstring> listMatchingNames(const std::wstring& pattern);
