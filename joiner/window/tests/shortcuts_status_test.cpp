#include "resource_ids.h"
#include "shortcuts.h"
#include "status_line.h"

#include <gtest/gtest.h>

namespace {

TEST(Shortcuts, KeysAndModifiers) {
    struct Case {
        const char* name;
        std::uint32_t key;
        ShortcutKeys keys;  // ctrl, shift, list empty
        ShortcutKind kind;
        int command;
    } cases[] = {
        {"Delete", 0x2E, {false, false, false}, ShortcutKind::Command, IDC_REMOVE},
        {"Shift+Delete", 0x2E, {false, true, false}, ShortcutKind::Command, IDC_REMOVE_ALL},
        {"Ctrl+A", 'A', {true, false, false}, ShortcutKind::SelectAll, 0},
        {"Ctrl+A on an empty list", 'A', {true, false, true}, ShortcutKind::None, 0},
        {"A alone", 'A', {false, false, false}, ShortcutKind::None, 0},
        {"B", 'B', {false, false, true}, ShortcutKind::Command, IDC_BROWSE},
        {"Ctrl+B as B", 'B', {true, true, false}, ShortcutKind::Command, IDC_BROWSE},
        {"J", 'J', {false, false, false}, ShortcutKind::Command, IDC_JOIN},
        {"Ctrl+S sorts as S", 'S', {true, false, false}, ShortcutKind::Command, IDC_SORT},
        {"Ctrl+T", 'T', {true, false, false}, ShortcutKind::Command, IDM_ALWAYS_ON_TOP},
        {"T alone", 'T', {false, false, false}, ShortcutKind::None, 0},
        {"keypad +", 0x6B, {false, false, false}, ShortcutKind::Command, IDC_UP},
        {"keypad -", 0x6D, {false, true, false}, ShortcutKind::Command, IDC_DOWN},
        {"main + key", 0xBB, {false, false, false}, ShortcutKind::None, 0},
        {"lower-case a code", 'a', {true, false, false}, ShortcutKind::None, 0},
        {"Enter", 0x0D, {false, false, false}, ShortcutKind::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shortcut got = shortcutFor(c.key, c.keys);
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.command, c.command);
    }
}

TEST(StatusLine, TimedMessageRevertsAfterFiveTicks) {
    for (bool joining : {false, true}) {
        SCOPED_TRACE(joining);
        StatusLine line;
        EXPECT_EQ(showStatusIn(line, L"Files added: 2", 0xFF0000, true), TimerAction::Start);
        for (int tick = 1; tick < 5; ++tick) {
            EXPECT_EQ(statusTickIn(line, joining), TimerAction::None);
            EXPECT_EQ(line.text, L"Files added: 2");
        }
        EXPECT_EQ(statusTickIn(line, joining), TimerAction::Stop);
        EXPECT_EQ(line.text, joining ? L"Joining..." : L"Ready");
        EXPECT_EQ(line.colour, 0u);
        EXPECT_FALSE(line.timerActive);
        // A tick queued before the timer stopped changes nothing.
        showStatusIn(line, L"Files joined successfully!", 0xFF0000, false);
        EXPECT_EQ(statusTickIn(line, joining), TimerAction::None);
        EXPECT_EQ(line.text, L"Files joined successfully!");
    }
}

TEST(StatusLine, SecondTimedMessageRestartsTheCountWithoutASecondTimer) {
    StatusLine line;
    showStatusIn(line, L"first", 0xFF, true);
    statusTickIn(line, false);
    statusTickIn(line, false);
    EXPECT_EQ(showStatusIn(line, L"second", 0xFF, true), TimerAction::None);
    for (int tick = 1; tick < 5; ++tick) EXPECT_EQ(statusTickIn(line, false), TimerAction::None);
    EXPECT_EQ(statusTickIn(line, false), TimerAction::Stop);
    EXPECT_EQ(line.text, L"Ready");
}

TEST(StatusLine, UntimedMessagePinsAndStopsTheTimer) {
    StatusLine line;
    showStatusIn(line, L"timed", 0xFF, true);
    EXPECT_EQ(showStatusIn(line, L"Files joined successfully!", 0xFF0000, false), TimerAction::Stop);
    EXPECT_TRUE(line.pinned);
    EXPECT_FALSE(line.timerActive);
    EXPECT_EQ(resetStatusIn(line), TimerAction::None);
    EXPECT_EQ(line.text, L"Ready");
    EXPECT_EQ(line.colour, 0u);
    EXPECT_FALSE(line.pinned);
    // A timed message after a pinned one unpins.
    showStatusIn(line, L"pinned", 0, false);
    showStatusIn(line, L"timed", 0xFF, true);
    EXPECT_FALSE(line.pinned);
}

}  // namespace
