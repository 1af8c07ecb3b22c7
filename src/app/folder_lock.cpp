#include "app/folder_lock.h"

#include <string_view>
#include <utility>

#include "platform/platform.h"

namespace rovan {
namespace {

constexpr std::string_view kWaiting = "rovan: waiting for another run in this folder\n";

/// Takes the lock, waiting for it if need be.
void lock(platform::Folder& folder, bool& waited) {
  if (folder.try_lock())
    return;
  if (!waited) {
    platform::write_standard_error(kWaiting);
    waited = true;
  }
  folder.lock();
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
  // A folder that cannot be opened goes unlocked, and whatever the run then does there fails,
  // or not, as it always has. Folders are compared by identity, never by name: "./prog" names
  // the current folder too, and a second lock on it would wait for the first for ever.
  if (current.is_open() && outputs.is_open() && current.same_as(outputs))
    outputs.close();
  // One order for every run, so two runs never each hold the lock the other waits for.
  if (outputs.is_open() && (!current.is_open() || outputs.comes_before(current)))
    std::swap(current, outputs);
  bool waited = false;
  for (platform::Folder& folder : held_) {
    if (folder.is_open())
      lock(folder, waited);
  }
}

FolderLocks::~FolderLocks() = default;

}  // namespace rovan
