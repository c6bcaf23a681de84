#include "folder_listing.h"

std::vector<std::wstring> listMatchingNames(const std::wstring& pattern) {
    std::vector<std::wstring> names;
    for (ListedName& entry : listMatchingEntries(pattern)) names.push_back(std::move(entry.name));
    return names;
}
