#include "tools/output_file.h"

#include <cerrno>

#include "platform/platform.h"
#include "platform/process.h"
#include "tools/cli.h"

namespace rovan::tools {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

/// Every temporary file this process makes has a name of its own.
unsigned temporary_count = 0;

std::string temporary_name(const std::string& folder) {
  return folder + ".rovan-" + std::to_string(platform::process_id()) + "-" +
         std::to_string(temporary_count++) + ".tmp";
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
  explicit Buffer(const platform::FileHandle& fd) : fd_(fd), bytes_(kBufferSize, '\0') {
    setp(bytes_.data(), bytes_.data() + bytes_.size());
  }

  int error() const { return error_; }

  bool drain() {
    const char* at = pbase();
    while (error_ == 0 && at < pptr()) {
      const long long count = platform::write_file(fd_, at, static_cast<std::size_t>(pptr() - at));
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
  const platform::FileHandle& fd_;
  std::string bytes_;
  int error_ = 0;
};

OutputFile::OutputFile(std::string name, std::span<const Input> inputs)
    : name_(std::move(name)), buffer_(std::make_unique<Buffer>(fd_)), stream_(buffer_.get()) {
  platform::FileFacts facts;
  if (platform::facts_of(name_, facts)) {
    for (const Input& input : inputs) {
      if (input.identity == image::FileIdentity{facts.volume, facts.index})
        throw OutputError{name_, message_text(Message::same_as_input, {input.name})};
    }
    if (facts.kind == platform::FileKind::folder)
      fail(EISDIR);
    if (facts.kind == platform::FileKind::other) {
      // A device or a pipe is where the user wants the bytes to go, as they come.
      fd_ = platform::open_for_writing(name_);
      if (fd_ == platform::kNoFile)
        fail(errno);
      return;
    }
  }
  const int mode = platform::regular_file_mode(name_);
  const std::size_t slash = name_.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : name_.substr(0, slash + 1);
  for (;;) {
    temporary_ = temporary_name(folder);
    const platform::InterruptsHeldOff held_off;
    fd_ = platform::create_new_file(temporary_);
    if (fd_ != platform::kNoFile) {
      slot_ = enter_file_being_written(temporary_.c_str());
      break;
    }
    if (errno != EEXIST) {
      const int error = errno;
      temporary_.clear();
      fail(error);
    }
  }
  platform::give_mode(fd_, mode);
}

OutputFile::~OutputFile() {
  discard();
}

void OutputFile::fail(int error) const {
  throw OutputError{name_, "cannot write: " + platform::error_text(error)};
}

void OutputFile::check() const {
  if (buffer_->error() != 0)
    fail(buffer_->error());
}

void OutputFile::commit() {
  stream_.flush();
  check();
  const platform::FileHandle fd = fd_;
  fd_ = platform::kNoFile;
  if (platform::close_file(fd) != 0)
    fail(errno);
  if (temporary_.empty())
    return;
  if (before_commit_hook != nullptr)
    before_commit_hook(name_);
  const platform::InterruptsHeldOff held_off;
  // Windows refuses while another program holds the file at the name open; the temporary is then
  // removed by discard, and the earlier file stays.
  if (!platform::replace_file(temporary_, name_))
    fail(errno);
  leave_file_being_written(slot_);
  slot_ = -1;
  temporary_.clear();
}

void OutputFile::discard() {
  if (fd_ != platform::kNoFile)
    platform::close_file(fd_);
  fd_ = platform::kNoFile;
  if (temporary_.empty())
    return;
  const platform::InterruptsHeldOff held_off;
  platform::remove_file(temporary_.c_str());
  leave_file_being_written(slot_);
  slot_ = -1;
  temporary_.clear();
}

}  // namespace rovan::tools
