#include "app/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace rovan {
namespace {

constexpr std::string_view kWaiting = "rovan: waiting for another run in this folder\n";
constexpr std::string_view kCannotLock = "rovan: cannot lock this folder: ";

/// A folder to lock, known by device and inode, which also name its stand-in.
struct Folder {
  dev_t device = 0;
  ino_t inode = 0;
  /// The folder opened for its lock, or -1 when it cannot be opened.
  int fd = -1;
};

bool comes_before(const Folder& a, const Folder& b) {
  return a.device != b.device ? a.device < b.device : a.inode < b.inode;
}

bool same_folder(const Folder& a, const Folder& b) {
  return a.device == b.device && a.inode == b.inode;
}

void tell(std::string_view line) {
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

/// The folder at `path`, opened when it can be; false when there is no folder to lock there (a
/// missing output folder: the run fails on it as it always has).
bool find_folder(const std::string& path, Folder& folder) {
  struct stat status {};
  folder.fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder.fd >= 0 && ::fstat(folder.fd, &status) != 0) {
    ::close(folder.fd);
    folder.fd = -1;
  }
  // Write and search rights without read (mode 0333) let the run work there, but not open it.
  if (folder.fd < 0 && (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)))
    return false;
  folder.device = status.st_dev;
  folder.inode = status.st_ino;
  return true;
}

/// Opens the stand-in for a folder that cannot be locked itself: a file in /tmp named after the
/// folder's device and inode. Always /tmp, whatever TMPDIR says, so that every run agrees on it.
/// Never followed through a link, never written, never removed. Gives -1 with errno set, or
/// with `not_regular` when something else than a plain file holds the name.
int open_stand_in(const Folder& folder, bool& not_regular) {
  const std::string path =
      "/tmp/rovan-" + std::to_string(folder.device) + "-" + std::to_string(folder.inode) + ".lock";
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  // Opened first without O_CREAT: where the system guards the files of others in a shared
  // sticky folder, O_CREAT on another user's existing file is refused.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = ::open(path.c_str(), kFlags);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
      if (fd < 0 && errno == EEXIST)
        continue;  // another run created it in between
      // The creator's umask must not keep the runs of other users out.
      if (fd >= 0)
        ::fchmod(fd, 0666);
    }
    if (fd < 0)
      return -1;
    struct stat status {};
    const bool known = ::fstat(fd, &status) == 0;
    if (known && S_ISREG(status.st_mode))
      return fd;
    const int error = errno;
    ::close(fd);
    not_regular = known;
    errno = error;
    return -1;
  }
  return -1;
}

/// Takes the lock on `fd`, waiting for it if need be; false, with errno set, when `fd` cannot
/// be locked at all (a file system without such locks).
bool lock(int fd, bool& waited) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
    return true;
  if (errno != EWOULDBLOCK)
    return false;
  if (!waited) {
    tell(kWaiting);
    waited = true;
  }
  int result = 0;
  while ((result = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  return result == 0;
}

/// Locks the folder itself, or else its stand-in; gives the descriptor that holds the lock, or
/// -1 after saying on standard error that the folder goes unlocked.
int lock_folder(Folder& folder, bool& waited) {
  if (folder.fd >= 0) {
    if (lock(folder.fd, waited))
      return folder.fd;
    ::close(folder.fd);
    folder.fd = -1;
  }
  bool not_regular = false;
  const int stand_in = open_stand_in(folder, not_regular);
  if (stand_in >= 0 && lock(stand_in, waited))
    return stand_in;
  const std::string reason = not_regular ? "its lock file in /tmp is not a regular file"
                                         : std::string(std::strerror(errno));
  if (stand_in >= 0)
    ::close(stand_in);
  tell(std::string(kCannotLock) + reason + "\n");
  return -1;
}

}  // namespace

std::string output_folder(const std::string& base_name) {
  const auto slash = base_name.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : base_name.substr(0, slash);
}

FolderLocks::FolderLocks(const std::string& output_folder) {
  Folder folders[2];
  std::size_t count = 0;
  for (const std::string& path : {std::string("."), output_folder}) {
    Folder folder;
    if (!find_folder(path, folder))
      continue;
    // By device and inode, never by name: "./prog" names the current folder too, and a second
    // lock on it would wait for the first for ever.
    if (count == 1 && same_folder(folders[0], folder)) {
      if (folder.fd >= 0)
        ::close(folder.fd);
      continue;
    }
    folders[count++] = folder;
  }
  // One order for every run, so two runs never each hold the lock the other waits for; a
  // stand-in takes the place of its folder in it.
  if (count == 2 && comes_before(folders[1], folders[0]))
    std::swap(folders[0], folders[1]);
  bool waited = false;
  for (std::size_t i = 0; i < count; ++i)
    held_[i] = lock_folder(folders[i], waited);
}

FolderLocks::~FolderLocks() {
  for (int fd : held_) {
    if (fd >= 0)
      ::close(fd);
  }
}

}  // namespace rovan
