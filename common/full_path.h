#pragma once
// A path made absolute against the process's current folder when it enters the program, so that
// it names the same file however the current folder changes later, and the shell treats it as
// fully qualified (the Recycle Bin is only used for such paths).
#include <string>

// GetFullPathNameW on Windows; natively the current folder joined with a relative path. An empty
// path, or one the system cannot resolve, comes back unchanged.
std::wstring fullPathOf(const std::wstring& path);
