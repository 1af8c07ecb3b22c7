#include "app/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

namespace rovan {
namespace {

constexpr std::string_view kWaiting = "rovan: waiting for another run in this folder\n";

struct Folder {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
};

/// The folder opened for its lock, or fd -1 when it cannot be: such a folder goes unlocked, and
/// whatever the run then does there fails, or not, as it always has.
Folder open_folder(const std::string& path) {
  Folder folder;
  folder.fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder.fd < 0)
    return folder;
  struct stat status {};
  if (::fstat(folder.fd, &status) != 0) {
    ::close(folder.fd);
    folder.fd = -1;
    return folder;
  }
  folder.device = status.st_dev;
  folder.inode = status.st_ino;
  return folder;
}

bool comes_before(const Folder& a, const Folder& b) {
  return a.device != b.device ? a.device < b.device : a.inode < b.inode;
}

/// Takes the lock, waiting for it if need be. A file system without such locks leaves the
/// folder unlocked rather than stopping the run.
void lock(const Folder& folder, bool& waited) {
  if (::flock(folder.fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
    return;
  if (!waited) {
    [[maybe_unused]] const ssize_t ignored =
        ::write(STDERR_FILENO, kWaiting.data(), kWaiting.size());
    waited = true;
  }
  while (::flock(folder.fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

}  // namespace

std::string output_folder(const std::string& base_name) {
  const auto slash = base_name.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : base_name.substr(0, slash);
}

FolderLocks::FolderLocks(const std::string& output_folder) {
  Folder current = open_folder(".");
  Folder outputs = open_folder(output_folder);
  // By device and inode, never by name: "./prog" names the current folder too, and a second
  // lock on it would wait for the first for ever.
  if (current.fd >= 0 && outputs.fd >= 0 && current.device == outputs.device &&
      current.inode == outputs.inode) {
    ::close(outputs.fd);
    outputs.fd = -1;
  }
  // One order for every run, so two runs never each hold the lock the other waits for.
  if (outputs.fd >= 0 && (current.fd < 0 || comes_before(outputs, current)))
    std::swap(current, outputs);
  bool waited = false;
  for (const Folder& folder : {current, outputs}) {
    if (folder.fd >= 0)
      lock(folder, waited);
  }
  held_[0] = current.fd;
  held_[1] = outputs.fd;
}

FolderLocks::~FolderLocks() {
  for (int fd : held_) {
    if (fd >= 0)
      ::close(fd);
  }
}

}  // namespace rovan
