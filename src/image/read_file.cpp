#include "image/read_file.h"

#include <cerrno>

#include "platform/platform.h"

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
  platform::FileFacts facts;
  const platform::FileHandle fd = platform::open_for_reading(path, facts);
  if (fd == platform::kNoFile)
    throw ReadError{path, 0, "cannot open: " + platform::error_text(errno)};
  const struct Closer {
    platform::FileHandle fd;
    ~Closer() { platform::close_file(fd); }
  } closer{fd};
  if (facts.kind == platform::FileKind::folder)
    throw ReadError{path, 0, "cannot read: " + platform::error_text(EISDIR)};
  if (facts.kind != platform::FileKind::regular)
    throw ReadError{path, 0, "cannot read: not a regular file"};
  if (identity != nullptr)
    *identity = {facts.volume, facts.index};
  const auto too_large = [&] {
    return ReadError{path, 0,
                     "cannot read: larger than " + std::to_string(kLargestFile >> 20) +
                         " MiB, more than any file this tool reads"};
  };
  if (facts.size > kLargestFile)
    throw too_large();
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
    // A file may still grow while it is read: stop at once rather than fill memory.
    if (bytes.size() > kLargestFile)
      throw too_large();
  }
  return bytes;
}

}  // namespace rovan::image
