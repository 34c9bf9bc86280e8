// Temporary folders and child processes that must not outlive the process even when SIGINT,
// SIGTERM or SIGHUP ends it: the handler ends the children and removes the folders, then the
// process ends with that signal as it would have.
#pragma once

#include <sys/types.h>

namespace velquorin {

// Registers `folder` (an absolute path) for removal on those signals and installs the handlers
// on first use (a signal the process ignores, as under nohup, stays ignored). Returns the slot
// to hand back to forget_on_signal, or -1 when the folder could not be registered (too long a
// path, or every slot taken).
int remove_on_signal(const char* folder) noexcept;

// Forgets a registration; the folder is the caller's to remove. -1 is ignored.
void forget_on_signal(int slot) noexcept;

// Registers the running child `child` to be sent SIGTERM on those signals (installing the
// handlers as remove_on_signal does). Returns the slot for forget_child_on_signal, or -1 when
// every slot is taken.
int end_on_signal(pid_t child) noexcept;

// Forgets a child registration (call it before reaping the child). -1 is ignored.
void forget_child_on_signal(int slot) noexcept;

}  // namespace velquorin
