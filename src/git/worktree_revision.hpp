// The revision text that stands for the working tree.
#pragma once

namespace velquorin {

// The head text that stands for the working tree: listings and reads go to the disk.
inline constexpr const char* kWorktree = ":worktree";

}  // namespace velquorin
