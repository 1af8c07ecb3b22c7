#pragma once

#include <string>

#include "platform/platform.h"

namespace rovan {

/// The folder the outputs of a base name go to: its directory part, or the current folder.
std::string output_folder(const std::string& base_name);

/// An exclusive lock on the current folder, where the pass files and the listings are, and on
/// the output folder when that is another folder, held while the object lives. Runs that share
/// a folder so take turns. A run that has to wait says so once on standard error. A folder that
/// cannot be opened or locked itself is locked through its lock file (`platform::Folder`). When
/// a lock cannot be had at all, the run says why on standard error and is `refused()`: it must
/// not go on unlocked.
class FolderLocks {
 public:
  explicit FolderLocks(const std::string& output_folder);
  ~FolderLocks();
  FolderLocks(const FolderLocks&) = delete;
  FolderLocks& operator=(const FolderLocks&) = delete;

  bool refused() const { return refused_; }

 private:
  platform::Folder held_[2];
  /// Where each lock file made for this run's time is entered for the interrupt clean-up.
  int slots_[2] = {-1, -1};
  bool refused_ = false;
};

}  // namespace rovan
