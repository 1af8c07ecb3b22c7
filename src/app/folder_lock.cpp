#include "app/folder_lock.h"

#include <string_view>
#include <utility>

#include "platform/platform.h"
#include "platform/process.h"

namespace rovan {
namespace {

constexpr std::string_view kWaiting = "rovan: waiting for another run in this folder\n";
constexpr std::string_view kCannotLock = "rovan: cannot lock this folder: ";

/// Takes the lock, waiting for it if need be; when it cannot be had at all, says so on standard
/// error and gives false.
bool lock(platform::Folder& folder, bool& waited) {
  const platform::Folder::Lock lock = folder.try_lock();
  if (lock == platform::Folder::Lock::taken)
    return true;
  if (lock == platform::Folder::Lock::busy) {
    if (!waited) {
      platform::write_standard_error(kWaiting);
      waited = true;
    }
    if (folder.lock())
      return true;
  }
  platform::write_standard_error(std::string(kCannotLock) + folder.why_not() + "\n");
  return false;
}

}  // namespace

std::string output_folder(const std::string& base_name) {
  const auto slash = base_name.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : base_name.substr(0, slash);
}

FolderLocks::FolderLocks(const std::string& output_folder)
    : held_{platform::Folder("."), platform::Folder(output_folder)} {
  platform::Folder& current = held_[0];
  platform::Folder& outputs = held_[1];
  // Where no folder is found (a missing output folder) there is nothing to lock, and the run
  // fails there as it always has. Folders are compared by identity, never by name: "./prog"
  // names the current folder too, and a second lock on it would wait for the first for ever.
  if (current.found() && outputs.found() && current.same_as(outputs))
    outputs.close();
  // One order for every run, so two runs never each hold the lock the other waits for; within a
  // folder, its own lock comes before its lock file's.
  if (outputs.found() && (!current.found() || outputs.comes_before(current)))
    std::swap(current, outputs);
  bool waited = false;
  for (int i = 0; i < 2; ++i) {
    platform::Folder& folder = held_[i];
    if (!folder.found())
      continue;
    if (!lock(folder, waited)) {
      refused_ = true;
      return;
    }
    if (const char* made = folder.lock_file_made(); made != nullptr)
      slots_[i] = enter_file_being_written(made);
  }
}

FolderLocks::~FolderLocks() {
  // Forgotten by the interrupt clean-up before the folders remove them: once removed, the name
  // may hold another run's lock file.
  for (const int slot : slots_)
    leave_file_being_written(slot);
}

}  // namespace rovan
