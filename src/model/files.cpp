#include "model/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "model/failure.h"

namespace rovan {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kEndOfFileByte = 26;

[[noreturn]] void fail(int error, FileAccess access) {
  throw Failure(failure_from_errno(error, access));
}

struct Fault {
  FileCall call;
  int error;
  int skip;
};
bool fault_armed = false;
Fault fault{};

/// Normal runs pay one test of a flag per call; the rest only runs while a test armed a fault.
bool fault_strikes(FileCall call) {
  if (!fault_armed) [[likely]]
    return false;
  if (fault.call != call)
    return false;
  if (fault.skip > 0) {
    --fault.skip;
    return false;
  }
  fault_armed = false;
  errno = fault.error;
  return true;
}

int open_file(const char* path, int flags, FileCall call) {
  return fault_strikes(call) ? -1 : ::open(path, flags, 0666);
}

bool ends_line(char byte) {
  return byte == '\r' || byte == '\n' || byte == kEndOfFileByte;
}

/// The first CR, LF or byte 26 in [start, end), or end. Eight bytes are tested at a time for a
/// byte below 27, which text holds almost only at its line ends: reading is the assembler's
/// main work.
const char* find_line_end(const char* start, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  const char* at = start;
  while (end - at >= 8) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if (((word - kOnes * (kEndOfFileByte + 1)) & ~word & kHighBits) != 0)
      break;
    at += 8;
  }
  while (at != end && !ends_line(*at))
    ++at;
  return at;
}

}  // namespace

void inject_fault(FileCall call, int error, int skip) {
  fault = Fault{call, error, skip};
  fault_armed = true;
}

bool fault_pending() {
  return fault_armed;
}

void clear_fault() {
  fault_armed = false;
}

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
  fd_ = open_file(path.c_str(), O_RDONLY | O_CLOEXEC, FileCall::open_read);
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
    const ssize_t count =
        fault_strikes(FileCall::read) ? -1 : ::read(fd_, buffer_.data(), buffer_.size());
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

void InputFile::append_to_line_end(std::string& line) {
  while (position_ < length_ || fill()) {
    const char* const start = buffer_.data() + position_;
    const char* const end = buffer_.data() + length_;
    const char* const stop = find_line_end(start, end);
    const auto count = static_cast<std::size_t>(stop - start);
    if (count > kTextCapacity - line.size())
      throw Failure(kOutOfStringSpace);
    line.append(start, count);
    position_ += count;
    if (stop != end)
      return;
  }
}

OutputFile::OutputFile(const std::string& path) {
  fd_ = open_file(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, FileCall::open_write);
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
  buffer_.append(text);
  buffer_.append("\r\n", 2);
  if (buffer_.size() >= kBufferSize)
    flush();
}

void OutputFile::flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t count = fault_strikes(FileCall::write)
                              ? -1
                              : ::write(fd_, buffer_.data() + done, buffer_.size() - done);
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
  const int result = fault_strikes(FileCall::close_write) ? -1 : ::close(fd);
  if (result != 0 && errno != EINTR)
    fail(errno, FileAccess::write);
}

std::string read_text_line(InputFile& file) {
  if (file.at_end())
    throw Failure(kReadPastEnd);
  std::string line;
  file.append_to_line_end(line);
  // What stopped the line is its end byte, or the end of the file, which the line keeps.
  if (!file.at_end())
    file.read_byte();
  return line;
}

void delete_file(const std::string& path) {
  // unlink, not remove: an empty folder that happens to carry an output's name must not vanish.
  if (fault_strikes(FileCall::unlink) || ::unlink(path.c_str()) != 0)
    fail(errno, FileAccess::remove);
}

}  // namespace rovan
