#pragma once
#include <string>
#include <vector>

// Names (without their folder) of the directory entries matching a wildcard pattern such as
// L"C:\\pics\\*.jpg", in the order the platform's directory search returns them. Folders whose
// names match are included. Empty when the folder does not exist or nothing matches. Wide texts
// as in file_io.h: UTF-16 on Windows; natively the names are UTF-8 on disk.
std::vector<std::wstring> listMatchingNames(const std::wstring& pattern);
