#pragma once
#include <string>
#include <vector>

// Names (without their folder) of the directory entries matching a wildcard pattern such as
// "C:\pics\*.jpg", in the order the platform's directory search returns them. Folders whose
// names match are included. Empty when the folder does not exist or nothing matches.
std::vector<std::string> listMatchingNames(const std::string& pattern);
