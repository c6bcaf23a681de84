// Windows path collation: the user's locale through lstrcmpW.
#include "path_collation.h"

#include <windows.h>

int comparePathsPlatform(const wchar_t* a, const wchar_t* b) { return lstrcmpW(a, b); }
