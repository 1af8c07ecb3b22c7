#include "image/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rovan::image {

std::string error_line(std::string_view file, std::uint64_t line, std::string_view text) {
  std::string where(file);
  if (line > 0)
    where += ":" + std::to_string(line);
  return where + ": error: " + std::string(text);
}

std::string ReadError::message() const {
  return error_line(file, line, text);
}

std::string read_whole_file(const std::string& path, FileIdentity* identity) {
  // Opened without waiting, so that a named pipe cannot hold the run until some writer comes;
  // only a regular file is read, the one kind that ends and reads the same each time.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    throw ReadError{path, 0, std::string("cannot open: ") + std::strerror(errno)};
  const struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0)
    throw ReadError{path, 0, std::string("cannot read: ") + std::strerror(errno)};
  if (S_ISDIR(status.st_mode))
    throw ReadError{path, 0, std::string("cannot read: ") + std::strerror(EISDIR)};
  if (!S_ISREG(status.st_mode))
    throw ReadError{path, 0, "cannot read: not a regular file"};
  if (identity != nullptr)
    *identity = {static_cast<std::uint64_t>(status.st_dev),
                 static_cast<std::uint64_t>(status.st_ino)};
  const auto too_large = [&] {
    return ReadError{path, 0,
                     "cannot read: larger than " + std::to_string(kLargestFile >> 20) +
                         " MiB, more than any file this tool reads"};
  };
  if (static_cast<std::uint64_t>(status.st_size) > kLargestFile)
    throw too_large();
  std::string bytes;
  char buffer[8192];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR)
        continue;
      throw ReadError{path, 0, std::string("cannot read: ") + std::strerror(errno)};
    }
    if (count == 0)
      break;
    bytes.append(buffer, static_cast<std::size_t>(count));
    // A file may still grow while it is read: stop at once rather than fill memory.
    if (bytes.size() > kLargestFile)
      throw too_large();
  }
  return bytes;
}

}  // namespace rovan::image
