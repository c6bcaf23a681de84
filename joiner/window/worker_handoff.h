#pragma once
// The registered message by which the join worker asks the main window to run what it queued.
// The message carries nothing: another program may send it, and then it runs nothing extra.
constexpr wchar_t WorkerHandoffMessageName[] = L"Tandrell.Seamwright.RunQueuedOperation";
