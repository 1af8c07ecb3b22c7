#pragma once

#include <string>

namespace rovan {

/// The folder the outputs of a base name go to: its directory part, or the current folder.
std::string output_folder(const std::string& base_name);

/// An exclusive lock on the current folder, where the pass files and the listings are, and on
/// the output folder when that is another folder, held while the object lives. Runs that share
/// a folder so take turns. A run that has to wait says so once on standard error. A folder that
/// cannot be opened or locked itself is locked through a stand-in file in /tmp named after it;
/// only when that fails too does the run go on unlocked, saying so on standard error.
class FolderLocks {
 public:
  explicit FolderLocks(const std::string& output_folder);
  ~FolderLocks();
  FolderLocks(const FolderLocks&) = delete;
  FolderLocks& operator=(const FolderLocks&) = delete;

 private:
  int held_[2] = {-1, -1};
};

}  // namespace rovan
