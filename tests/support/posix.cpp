// The operating system's side of the test support on POSIX: scratch folders and the way back.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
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

}  // namespace rovan::testing
