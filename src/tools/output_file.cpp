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

// The operating system's part, in small pieces that another system can give its own way.

enum class NameHolds { nothing, regular_file, folder, other };

/// What the name reaches, following links, and its identity.
NameHolds what_name_holds(const std::string& name, image::FileIdentity& identity) {
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0)
    return NameHolds::nothing;
  identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  if (S_ISREG(status.st_mode))
    return NameHolds::regular_file;
  return S_ISDIR(status.st_mode) ? NameHolds::folder : NameHolds::other;
}

/// The permission bits of the regular file the name itself holds (not through a link), or -1.
int mode_of_regular_file(const std::string& name) {
  struct stat status {};
  if (::lstat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return -1;
  return static_cast<int>(status.st_mode & 0777);
}

/// A descriptor for writing into what exists at the name, or -1 with errno set.
int open_existing(const std::string& name) {
  return ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

/// A descriptor of a file created under a name nothing holds, with the mode a new file gets, or -1
/// with errno set (EEXIST when the name is taken).
int create_new(const std::string& name) {
  return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

std::string temporary_name(const std::string& folder) {
  return folder + ".rovan-" + std::to_string(::getpid()) + "-" + std::to_string(temporary_count++) +
         ".tmp";
}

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
  image::FileIdentity identity;
  const NameHolds holds = what_name_holds(name_, identity);
  if (holds != NameHolds::nothing) {
    for (const Input& input : inputs) {
      if (input.identity == identity)
        throw OutputError{name_, message_text(Message::same_as_input, {input.name})};
    }
  }
  if (holds == NameHolds::folder)
    fail(EISDIR);
  if (holds == NameHolds::other) {
    // A device or a pipe is where the user wants the bytes to go, as they come.
    fd_ = open_existing(name_);
    if (fd_ < 0)
      fail(errno);
    return;
  }
  const int mode = mode_of_regular_file(name_);
  const std::size_t slash = name_.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : name_.substr(0, slash + 1);
  for (;;) {
    temporary_ = temporary_name(folder);
    const SignalsHeldOff held_off;
    fd_ = create_new(temporary_);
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
  if (mode >= 0)
    ::fchmod(fd_, static_cast<mode_t>(mode));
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
