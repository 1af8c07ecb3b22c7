#include "tools/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/process.h"
#include "tools/cli.h"

namespace rovan::tools {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

/// Every temporary file this process makes has a name of its own.
unsigned temporary_count = 0;

}  // namespace

void (*OutputFile::before_commit_hook)(const std::string& name) = nullptr;

std::string OutputError::message() const {
  return image::error_line(file, 0, text);
}

/// Collects what is written and hands it to the file a buffer at a time; after the first refused
/// write it keeps the error and drops everything.
class OutputFile::Buffer : public std::streambuf {
 public:
  explicit Buffer(const int& fd) : fd_(fd), bytes_(kBufferSize, '\0') {
    setp(bytes_.data(), bytes_.data() + bytes_.size());
  }

  int error() const { return error_; }

  bool drain() {
    const char* at = pbase();
    while (error_ == 0 && at < pptr()) {
      const ssize_t count = ::write(fd_, at, static_cast<std::size_t>(pptr() - at));
      if (count < 0 && errno == EINTR)
        continue;
      if (count <= 0)
        error_ = count < 0 ? errno : EIO;
      else
        at += count;
    }
    setp(bytes_.data(), bytes_.data() + bytes_.size());
    return error_ == 0;
  }

 protected:
  int_type overflow(int_type c) override {
    if (!drain())
      return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  const int& fd_;
  std::string bytes_;
  int error_ = 0;
};

OutputFile::OutputFile(std::string name, std::span<const Input> inputs)
    : name_(std::move(name)), buffer_(std::make_unique<Buffer>(fd_)), stream_(buffer_.get()) {
  struct stat target {};
  if (::stat(name_.c_str(), &target) == 0) {
    const image::FileIdentity identity{static_cast<std::uint64_t>(target.st_dev),
                                       static_cast<std::uint64_t>(target.st_ino)};
    for (const Input& input : inputs) {
      if (input.identity == identity)
        throw OutputError{name_, message_text(Message::same_as_input, {input.name})};
    }
    if (S_ISDIR(target.st_mode))
      fail(EISDIR);
    if (!S_ISREG(target.st_mode)) {
      // A device or a pipe is where the user wants the bytes to go, as they come.
      fd_ = ::open(name_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd_ < 0)
        fail(errno);
      return;
    }
  }
  // The regular file the name holds now, not through a link, lends its mode to the new one.
  struct stat replaced {};
  const bool replaces_file = ::lstat(name_.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode);
  const std::size_t slash = name_.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : name_.substr(0, slash + 1);
  for (;;) {
    temporary_ = folder + ".rovan-" + std::to_string(::getpid()) + "-" +
                 std::to_string(temporary_count++) + ".tmp";
    const SignalsHeldOff held_off;
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      slot_ = enter_file_being_written(temporary_.c_str());
      break;
    }
    if (errno != EEXIST) {
      const int error = errno;
      temporary_.clear();
      fail(error);
    }
  }
  if (replaces_file)
    ::fchmod(fd_, replaced.st_mode & 0777);
}

OutputFile::~OutputFile() {
  discard();
}

void OutputFile::fail(int error) const {
  throw OutputError{name_, std::string("cannot write: ") + std::strerror(error)};
}

void OutputFile::check() const {
  if (buffer_->error() != 0)
    fail(buffer_->error());
}

void OutputFile::commit() {
  stream_.flush();
  check();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0)
    fail(errno);
  if (temporary_.empty())
    return;
  if (before_commit_hook != nullptr)
    before_commit_hook(name_);
  const SignalsHeldOff held_off;
  if (::rename(temporary_.c_str(), name_.c_str()) != 0)
    fail(errno);
  leave_file_being_written(slot_);
  slot_ = -1;
  temporary_.clear();
}

void OutputFile::discard() {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
  if (temporary_.empty())
    return;
  const SignalsHeldOff held_off;
  ::unlink(temporary_.c_str());
  leave_file_being_written(slot_);
  slot_ = -1;
  temporary_.clear();
}

}  // namespace rovan::tools
