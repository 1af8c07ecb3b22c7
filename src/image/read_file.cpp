#include "image/read_file.h"

#include <cerrno>
#include <cstdio>

#include "image/image.h"
#include "platform/platform.h"

namespace rovan::image {

std::string read_whole_file(const std::string& path) {
  // Opened without waiting, so that a named pipe cannot hold the run until some writer comes;
  // only a regular file is read, the one kind that ends and reads the same each time.
  platform::FileKind kind = platform::FileKind::other;
  const platform::FileHandle fd = platform::open_for_reading(path, kind);
  if (fd == platform::kNoFile)
    throw ReadError{path, 0, "cannot open: " + platform::error_text(errno)};
  const struct Closer {
    platform::FileHandle fd;
    ~Closer() { platform::close_file(fd); }
  } closer{fd};
  if (kind == platform::FileKind::folder)
    throw ReadError{path, 0, "cannot read: " + platform::error_text(EISDIR)};
  if (kind != platform::FileKind::regular)
    throw ReadError{path, 0, "cannot read: not a regular file"};
  std::string bytes;
  char buffer[8192];
  for (;;) {
    const long long count = platform::read_file(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR)
        continue;
      throw ReadError{path, 0, "cannot read: " + platform::error_text(errno)};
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
