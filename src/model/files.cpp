#include "model/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "model/failure.h"

namespace rovan {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kEndOfFileByte = 26;

[[noreturn]] void fail(int error, FileAccess access) {
  throw Failure(failure_from_errno(error, access));
}

}  // namespace

int failure_from_errno(int error, FileAccess access) {
  switch (error) {
    case ENOENT:
      // When writing, the file itself need not exist: what is missing is a directory of the path.
      return access == FileAccess::write ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case ENAMETOOLONG:
      return kBadFileName;
    case EACCES:
      return access == FileAccess::read ? kPermissionDenied : kPathAccessError;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENOMEM:
      return kOutOfMemory;
    default:
      return kPathAccessError;
  }
}

InputFile::InputFile(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0)
    fail(errno, FileAccess::read);
  struct stat status {};
  if (::fstat(fd_, &status) != 0) {
    const int error = errno;
    ::close(fd_);
    fail(error, FileAccess::read);
  }
  if (S_ISDIR(status.st_mode)) {
    ::close(fd_);
    fail(EISDIR, FileAccess::read);
  }
  buffer_.resize(kBufferSize);
}

InputFile::~InputFile() {
  if (fd_ >= 0)
    ::close(fd_);
}

bool InputFile::fill() {
  if (eof_)
    return false;
  for (;;) {
    const ssize_t count = ::read(fd_, buffer_.data(), buffer_.size());
    if (count > 0) {
      position_ = 0;
      length_ = static_cast<std::size_t>(count);
      return true;
    }
    if (count == 0) {
      eof_ = true;
      return false;
    }
    if (errno != EINTR)
      fail(errno, FileAccess::read);
  }
}

bool InputFile::at_end() {
  if (position_ == length_ && !fill())
    return true;
  return buffer_[position_] == kEndOfFileByte;
}

char InputFile::read_byte() {
  if (at_end())
    throw Failure(kReadPastEnd);
  return buffer_[position_++];
}

OutputFile::OutputFile(const std::string& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0)
    fail(errno, FileAccess::write);
  buffer_.reserve(kBufferSize);
}

OutputFile::~OutputFile() {
  if (fd_ < 0)
    return;
  try {
    flush();
  } catch (const Failure&) {
    // Already unwinding from another failure, or closing quietly: that one is what gets reported.
  }
  ::close(fd_);
}

void OutputFile::write_line(std::string_view text) {
  write_bytes(text);
  write_bytes("\r\n");
}

void OutputFile::write_bytes(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize)
    flush();
}

void OutputFile::flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t count = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (count < 0) {
      if (errno == EINTR)
        continue;
      const int error = errno;
      buffer_.clear();
      fail(error, FileAccess::write);
    }
    done += static_cast<std::size_t>(count);
  }
  buffer_.clear();
}

void OutputFile::close() {
  if (fd_ < 0)
    return;
  flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR)
    fail(errno, FileAccess::write);
}

std::string read_text_line(InputFile& file) {
  std::string line;
  for (;;) {
    const char byte = file.read_byte();
    if (byte == '\r' || byte == '\n')
      return line;
    if (line.size() >= kTextCapacity)
      throw Failure(kOutOfStringSpace);
    line.push_back(byte);
    if (file.at_end())
      return line;
  }
}

void delete_file(const std::string& path) {
  // unlink, not remove: an empty folder that happens to carry an output's name must not vanish.
  if (::unlink(path.c_str()) != 0)
    fail(errno, FileAccess::remove);
}

}  // namespace rovan
