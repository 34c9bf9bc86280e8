// The registries of folders to remove and children to end on SIGINT, SIGTERM and SIGHUP, and
// the handler that does both with async-signal-safe calls only before re-raising the signal.
#include "git/removal_on_signal.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>

namespace velquorin {

namespace {

constexpr int kSlots = 8;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A slot is free (0), being filled (1) or holds a folder (2).
struct Slot {
  std::atomic<int> state{0};
  char folder[PATH_MAX];
};

Slot slots[kSlots];

// Children running at once: one per worker thread and a few more; 0 marks a free slot.
constexpr int kChildSlots = 256;
std::atomic<pid_t> children[kChildSlots];

// The records of getdents64.
struct DirectoryEntry {
  unsigned long long inode;
  long long offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

// Removes the entries of `folder` (git leaves only files there) and the folder itself. A few
// rounds, in case a git child still running drops a lock file in between.
void remove_folder(const char* folder) {
  for (int round = 0; round < 3; ++round) {
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    alignas(8) char buffer[4096];
    long size = 0;
    while ((size = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
      for (long at = 0; at < size;) {
        const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer + at);
        at += entry->length;
        const char* name = entry->name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (::unlinkat(fd, name, 0) != 0 && errno == EISDIR) ::unlinkat(fd, name, AT_REMOVEDIR);
      }
    }
    ::close(fd);
    if (::rmdir(folder) == 0 || errno != ENOTEMPTY) return;
  }
}

void on_signal(int signal_number) {
  const int saved_errno = errno;
  // Children first: a git still running could write into a folder about to be removed.
  for (std::atomic<pid_t>& child : children) {
    const pid_t pid = child.load();
    if (pid > 0) ::kill(pid, SIGTERM);
  }
  for (Slot& slot : slots) {
    if (slot.state.load() == 2) remove_folder(slot.folder);
  }
  // The signal is blocked while this handler runs: raised again with its default action, it
  // ends the process as soon as the handler returns.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
  errno = saved_errno;
}

// Installs the handler for each signal whose action is still the default one (so a second
// registration changes nothing).
void install_handlers() {
  for (int signal_number : kSignals) {
    struct sigaction old {};
    if (::sigaction(signal_number, nullptr, &old) != 0) continue;
    // An ignored signal stays ignored, and a handler someone else set stays theirs.
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int other : kSignals)
      sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

int remove_on_signal(const char* folder) noexcept {
  const std::size_t length = std::strlen(folder);
  if (length >= PATH_MAX) return -1;
  install_handlers();
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (!slots[i].state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(slots[i].folder, folder, length + 1);
    slots[i].state.store(2);
    return i;
  }
  return -1;
}

void forget_on_signal(int slot) noexcept {
  if (slot >= 0 && slot < kSlots) slots[slot].state.store(0);
}

int end_on_signal(pid_t child) noexcept {
  install_handlers();
  for (int i = 0; i < kChildSlots; ++i) {
    pid_t expected = 0;
    if (children[i].compare_exchange_strong(expected, child)) return i;
  }
  return -1;
}

void forget_child_on_signal(int slot) noexcept {
  if (slot >= 0 && slot < kChildSlots) children[slot].store(0);
}

}  // namespace velquorin
