#pragma once
// A path made absolute against the process's current folder when it enters the program, so that
// it names the same file however the current folder changes later, and the shell treats it as
// fully qualified (the Recycle Bin is only used for such paths).
#include <string>

// GetFullPathNameW on Windows; natively the current folder joined with a relative path. Empty when
// the full path cannot be had (an empty path, one the system cannot resolve): a path that is not
// fully qualified would name another file once the current folder changes, so no caller goes on
// with one, and each says what the failure means for it.
std::wstring fullPathOf(const std::wstring& path);
