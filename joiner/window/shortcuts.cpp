#include "shortcuts.h"

#include "resource_ids.h"

namespace {

// Win32 virtual key codes.
constexpr std::uint32_t KeyDelete = 0x2E;
constexpr std::uint32_t KeyAdd = 0x6B;       // numeric keypad +
constexpr std::uint32_t KeySubtract = 0x6D;  // numeric keypad -

Shortcut command(int id) { return {ShortcutKind::Command, id}; }

}  // namespace

Shortcut shortcutFor(std::uint32_t virtualKey, const ShortcutKeys& keys) {
    switch (virtualKey) {
    case KeyDelete: return command(keys.shift ? IDC_REMOVE_ALL : IDC_REMOVE);
    case 'A':
        if (keys.ctrl && !keys.listEmpty) return {ShortcutKind::SelectAll, 0};
        break;
    case 'B': return command(IDC_BROWSE);
    case 'J': return command(IDC_JOIN);
    case 'S': return command(IDC_SORT);
    case 'T':
        if (keys.ctrl) return command(IDM_ALWAYS_ON_TOP);
        break;
    case KeyAdd: return command(IDC_UP);
    case KeySubtract: return command(IDC_DOWN);
    }
    return {};
}
