#pragma once
// The window's words the engine speaks: status colours, message box kinds and answers, taskbar
// states, as their Win32 values, so that the engine needs no Windows header.
#include <cstdint>

// Status line colours as Windows colour values (0x00BBGGRR).
constexpr std::uint32_t StatusBlack = 0x00000000;
constexpr std::uint32_t StatusRed = 0x000000FF;
constexpr std::uint32_t StatusBlue = 0x00FF0000;

// Message box styles and answers, the Win32 values of MB_* and IDYES.
constexpr std::uint32_t BoxYesNo = 0x00000004;
constexpr std::uint32_t BoxIconError = 0x00000010;
constexpr std::uint32_t BoxIconQuestion = 0x00000020;
constexpr std::uint32_t BoxIconWarning = 0x00000030;
constexpr std::uint32_t BoxIconInformation = 0x00000040;
constexpr std::uint32_t BoxDefaultButton2 = 0x00000100;
constexpr std::uint32_t BoxTopmost = 0x00040000;
constexpr int BoxAnswerYes = 6;

// Taskbar button progress states, the Win32 values of TBPF_*.
enum class TaskbarState : std::uint32_t { NoProgress = 0, Indeterminate = 1 };
