#pragma once
// The file name of a path or of a name listed in a file.
#include <string>

// What follows the last '\' or '/'; empty for a folder. Taken from decoded text: in the East
// Asian code pages 0x5C can be the second byte of a character.
std::wstring lastNameComponent(const std::wstring& name);
