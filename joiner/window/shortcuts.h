#pragma once
// The main window's keyboard shortcuts: which command a key down in the message loop stands for.
#include <cstdint>

struct ShortcutKeys {
    bool ctrl;  // physical state when the key down is examined
    bool shift;
    bool listEmpty;
};

enum class ShortcutKind { None, Command, SelectAll };

struct Shortcut {
    ShortcutKind kind = ShortcutKind::None;
    int command = 0;  // for Command: the id routed as WM_COMMAND
};

// virtualKey is the Win32 virtual key code of the key down.
Shortcut shortcutFor(std::uint32_t virtualKey, const ShortcutKeys& keys);
