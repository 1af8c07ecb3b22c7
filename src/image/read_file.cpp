#include "image/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image/image.h"

namespace rovan::image {

std::string read_whole_file(const std::string& path) {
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
    // Stops at once on a runaway file instead of filling memory.
    if (bytes.size() > kLargestFile)
      throw ReadError{path, 0, "larger than any file this tool reads"};
  }
  return bytes;
}

std::string shown_character(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x21 && byte < 0x7F)
    return std::string("'") + c + "'";
  if (byte == ' ')
    return "a blank";
  if (byte == '\t')
    return "a tab";
  char text[16];
  std::snprintf(text, sizeof text, "byte 0x%02X", byte);
  return text;
}

}  // namespace rovan::image
