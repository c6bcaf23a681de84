#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <memory>

#include "folder_listing.h"
#include "utf8_text.h"

// The native stand-in for the Windows directory search: the last "/" ends the folder part, and
// names match the wildcard without regard to letter case, as on Windows volumes.
std::vector<ListedName> listMatchingEntries(const std::wstring& widePattern) {
    std::vector<ListedName> entries;
    const std::string pattern = utf8FromWide(widePattern);
    const size_t slash = pattern.rfind('/');
    const std::string folder = slash == std::string::npos ? "./" : pattern.substr(0, slash + 1);
    const std::string wildcard = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir(folder.c_str()), closedir);
    if (!directory) return entries;
    while (const dirent* entry = readdir(directory.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (fnmatch(wildcard.c_str(), name.c_str(), FNM_CASEFOLD) == 0) {
            struct stat status {};
            const bool isFolder = stat((folder + name).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
            entries.push_back({wideFromUtf8(name), isFolder});
        }
    }
    return entries;
}
