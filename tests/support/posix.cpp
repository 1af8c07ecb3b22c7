// The operating system's side of the test support on POSIX: scratch folders and the way back.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/scratch.h"

namespace rovan::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "rovan-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = fs::absolute(pattern);
}

InFolder::InFolder(const fs::path& folder)
    : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  entered_ = previous_ >= 0 && ::chdir(folder.c_str()) == 0;
}

InFolder::~InFolder() {
  if (previous_ < 0)
    return;
  // Going on in the wrong folder would let later tests write anywhere.
  if (entered_ && ::fchdir(previous_) != 0)
    std::abort();
  ::close(previous_);
}

SmallDisk::SmallDisk(const std::filesystem::path& where, const char* size) : where_(where) {
  std::filesystem::create_directories(where_);
  const std::string options = std::string("size=") + size;
  if (::mount("tmpfs", where_.c_str(), "tmpfs", 0, options.c_str()) == 0)
    mounted_ = true;
  else
    refusal_ = std::strerror(errno);
}

SmallDisk::~SmallDisk() {
  if (mounted_)
    ::umount(where_.c_str());
}

}  // namespace rovan::testing
