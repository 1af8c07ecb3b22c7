#include "model/files.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "isa/limits.h"
#include "model/failure.h"
#include "model/fault_injection.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace rovan {
namespace {

constexpr std::size_t kBufferSize = 256 * 1024;
constexpr char kEndOfFileByte = 26;

[[noreturn]] void fail(int error, FileAccess access, const std::string& path) {
  throw Failure(failure_from_errno(error, access), path);
}

bool ends_line(char byte) {
  return byte == '\r' || byte == '\n' || byte == kEndOfFileByte;
}

/// The first CR, LF or byte 26 in [start, end), or end. Finding line ends is most of what the
/// assembler does with its bytes, so sixteen are tested at a time where the processor allows.
const char* find_line_end(const char* start, const char* end) {
  const char* at = start;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i eof = _mm_set1_epi8(kEndOfFileByte);
  while (end - at >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                     _mm_cmpeq_epi8(bytes, eof));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0)
      return at + __builtin_ctz(static_cast<unsigned>(mask));
    at += 16;
  }
#endif
  while (at != end && !ends_line(*at))
    ++at;
  return at;
}

}  // namespace

int failure_from_errno(int error, FileAccess access) {
  if (error == platform::kQuotaExceeded)
    return kDiskFull;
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

namespace {

/// A regular file on disk, read through its descriptor.
class DiskReader final : public FileReader {
 public:
  explicit DiskReader(const std::string& path) : path_(path) {
    // A named pipe would hold the run until some writer came along: what is opened is looked at
    // before a byte is read, and only a regular file is read.
    platform::FileKind kind = platform::FileKind::other;
    fd_ = fault_strikes(FileCall::open_read) ? platform::kNoFile
                                             : platform::open_for_reading(path, kind);
    if (fd_ == platform::kNoFile)
      fail(errno, FileAccess::read, path_);
    if (kind != platform::FileKind::regular) {
      platform::close_file(fd_);
      // A path access error, as a folder in the file's place has always been.
      fail(EISDIR, FileAccess::read, path_);
    }
  }
  ~DiskReader() override { platform::close_file(fd_); }
  DiskReader(const DiskReader&) = delete;
  DiskReader& operator=(const DiskReader&) = delete;

  std::size_t read(char* into, std::size_t size) override {
    for (;;) {
      const long long count =
          fault_strikes(FileCall::read) ? -1 : platform::read_file(fd_, into, size);
      if (count >= 0)
        return static_cast<std::size_t>(count);
      if (errno != EINTR)
        fail(errno, FileAccess::read, path_);
    }
  }

 private:
  const std::string& path_;
  platform::FileHandle fd_ = platform::kNoFile;
};

/// A new file on disk, created where nothing holds its name and registered with the interrupt
/// handler until it is closed.
class DiskWriter final : public FileWriter {
 public:
  explicit DiskWriter(const std::string& path) : path_(path) {
    before_create_strikes(path_.c_str());
    const platform::InterruptsHeldOff held_off;
    // The clean-up deleted this name; whatever holds it now was put there since and is neither
    // followed nor overwritten.
    fd_ =
        fault_strikes(FileCall::open_write) ? platform::kNoFile : platform::create_new_file(path_);
    if (fd_ == platform::kNoFile)
      fail(errno, FileAccess::write, path_);
    slot_ = enter_file_being_written(path_.c_str());
  }
  ~DiskWriter() override {
    if (fd_ != platform::kNoFile)
      release();
  }
  DiskWriter(const DiskWriter&) = delete;
  DiskWriter& operator=(const DiskWriter&) = delete;

  void write(const char* bytes, std::size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      const long long count = fault_strikes(FileCall::write)
                                  ? -1
                                  : platform::write_file(fd_, bytes + done, size - done);
      if (count < 0) {
        if (errno == EINTR)
          continue;
        fail(errno, FileAccess::write, path_);
      }
      done += static_cast<std::size_t>(count);
    }
  }

  void close() override {
    if (fd_ == platform::kNoFile)
      return;
    int result = release();
    if (fault_strikes(FileCall::close_write))
      result = -1;
    if (result != 0 && errno != EINTR)
      fail(errno, FileAccess::write, path_);
  }

 private:
  /// Closes the descriptor and forgets the name, with the interrupt signals held off.
  int release() {
    const platform::InterruptsHeldOff held_off;
    leave_file_being_written(slot_);
    slot_ = -1;
    const platform::FileHandle fd = fd_;
    fd_ = platform::kNoFile;
    return platform::close_file(fd);
  }

  /// The name lives in the OutputFile that owns this writer; the interrupt table points into it.
  const std::string& path_;
  int slot_ = -1;
  platform::FileHandle fd_ = platform::kNoFile;
};

class DiskFiles final : public FileLayer {
 public:
  std::unique_ptr<FileReader> open_read(const std::string& path) override {
    return std::make_unique<DiskReader>(path);
  }
  std::unique_ptr<FileWriter> create(const std::string& path) override {
    return std::make_unique<DiskWriter>(path);
  }
  bool remove(const std::string& path) override {
    // Never a folder: an empty folder that happens to carry an output's name must not vanish.
    if (!fault_strikes(FileCall::unlink) && platform::remove_file(path.c_str()))
      return true;
    if (errno == ENOENT)
      return false;
    fail(errno, FileAccess::remove, path);
  }
  bool shared() const override { return true; }
};

}  // namespace

FileLayer& disk_files() {
  static DiskFiles files;
  return files;
}

InputFile::InputFile(const std::string& path, FileLayer& files) : path_(path) {
  buffer_.resize(kBufferSize);
  reader_ = files.open_read(path_);
}

InputFile::~InputFile() = default;

bool InputFile::fill() {
  if (eof_)
    return false;
  length_ = reader_->read(buffer_.data(), buffer_.size());
  position_ = 0;
  if (length_ == 0) {
    eof_ = true;
    return false;
  }
  return true;
}

bool InputFile::at_end() {
  if (position_ == length_ && !fill())
    return true;
  return buffer_[position_] == kEndOfFileByte;
}

bool InputFile::at_end_byte() {
  return !at_end() ? false : position_ < length_;
}

char InputFile::read_byte() {
  if (at_end())
    throw Failure(kReadPastEnd, path_);
  return buffer_[position_++];
}

void InputFile::append_to_line_end(std::string& line) {
  while (position_ < length_ || fill()) {
    const char* const start = buffer_.data() + position_;
    const char* const end = buffer_.data() + length_;
    const char* const stop = find_line_end(start, end);
    const auto count = static_cast<std::size_t>(stop - start);
    if (count > isa::kLongestLine - line.size())
      throw Failure(kOutOfStringSpace, path_);
    line.append(start, count);
    position_ += count;
    if (stop != end)
      return;
  }
}

std::size_t InputFile::read_tagged_line(std::string& value, std::size_t tag_length) {
  // Nearly every line lies whole in the buffer, with its tag and the byte after its end.
  if (position_ < length_ && buffer_[position_] != kEndOfFileByte) {
    const char* const start = buffer_.data() + position_;
    const char* const end = buffer_.data() + length_;
    const char* const stop = find_line_end(start, end);
    const auto count = static_cast<std::size_t>(stop - start);
    if (count >= tag_length && end - stop >= 2) {
      value.assign(start + tag_length, count - tag_length);
      position_ += count;
      if (*stop == kEndOfFileByte)
        return count;
      ++position_;
      if (*stop == '\r' && stop[1] == '\n')
        ++position_;
      return count;
    }
  }
  if (at_end())
    throw Failure(kReadPastEnd, path_);
  value.clear();
  std::size_t length = 0;
  for (;;) {
    if (position_ == length_ && !fill())
      return length;
    const char* const start = buffer_.data() + position_;
    const char* const end = buffer_.data() + length_;
    const char* const stop = find_line_end(start, end);
    const auto count = static_cast<std::size_t>(stop - start);
    const std::size_t in_tag = length < tag_length ? std::min(count, tag_length - length) : 0;
    if (count - in_tag > isa::kLongestLine - value.size())
      throw Failure(kOutOfStringSpace, path_);
    value.append(start + in_tag, count - in_tag);
    length += count;
    position_ += count;
    if (stop != end)
      break;
  }
  const char byte = buffer_[position_];
  if (byte == kEndOfFileByte)
    return length;
  ++position_;
  if (byte == '\r' && (position_ < length_ || fill()) && buffer_[position_] == '\n')
    ++position_;
  return length;
}

OutputFile::OutputFile(const std::string& path, FileLayer& files) : path_(path) {
  // Everything that can throw comes first: once the file exists, only the destructor forgets it.
  buffer_.resize(kBufferSize);
  writer_ = files.create(path_);
}

OutputFile::~OutputFile() {
  if (!writer_)
    return;
  try {
    flush();
  } catch (const Failure&) {
    // Already unwinding from another failure, or closing quietly: that one is what gets reported.
  }
}

void OutputFile::write_long_line(std::string_view first, std::string_view second) {
  write_bytes(first);
  write_bytes(second);
  write_bytes("\r\n");
}

void OutputFile::write_bytes(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == buffer_.size())
      flush();
    const std::size_t count = std::min(bytes.size(), buffer_.size() - used_);
    std::copy_n(bytes.data(), count, buffer_.data() + used_);
    used_ += count;
    bytes.remove_prefix(count);
  }
}

void OutputFile::flush() {
  const std::size_t count = used_;
  used_ = 0;
  writer_->write(buffer_.data(), count);
}

void OutputFile::close() {
  if (!writer_)
    return;
  flush();
  const std::unique_ptr<FileWriter> writer = std::move(writer_);
  writer->close();
}

std::string read_text_line(InputFile& file) {
  if (file.at_end())
    throw Failure(kReadPastEnd, file.path());
  std::string line;
  file.append_to_line_end(line);
  // What stopped the line is its end byte, or the end of the file, which the line keeps.
  if (!file.at_end())
    file.read_byte();
  return line;
}

}  // namespace rovan
