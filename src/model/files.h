#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace rovan {

/// What the program was doing when the operating system refused, which decides the failure number.
enum class FileAccess { read, write, remove };

/// The one place where an operating-system error becomes a failure number. Used by tests.
int failure_from_errno(int error, FileAccess access);

/// A buffer whose bytes are left as they are when it is sized: zeroing the 256 KiB of every file
/// that a run opens, most of them small, cost more page faults than all the file work.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
};
using FileBuffer = std::vector<char, UninitialisedAllocator<char>>;

class FileReader;
class FileWriter;

/// Where a run's files live. The disk is the assembler's; a layer in memory lets a run work on a
/// text that exists nowhere else (an editor's unsaved buffer) and leave nothing behind. The path
/// given to `open_read` and `create` must outlive the reader or writer they return.
class FileLayer {
 public:
  virtual ~FileLayer() = default;
  /// Opens an existing file for reading; throws Failure when it cannot.
  virtual std::unique_ptr<FileReader> open_read(const std::string& path) = 0;
  /// Creates a new file; throws Failure when it cannot or when the name is taken.
  virtual std::unique_ptr<FileWriter> create(const std::string& path) = 0;
  /// Deletes a file; false when there was none. Any other refusal is its own failure number.
  /// A missing file is an answer rather than a failure: every clean-up meets several, and in a
  /// statically linked program the first exception thrown costs more than the whole run.
  virtual bool remove(const std::string& path) = 0;
  /// True when other processes share these files, so that runs must take turns on a folder.
  virtual bool shared() const = 0;
};

/// The bytes of one open file, a buffer at a time.
class FileReader {
 public:
  virtual ~FileReader() = default;
  /// Reads up to `size` bytes; 0 at the end. Throws Failure when the file cannot be read.
  virtual std::size_t read(char* into, std::size_t size) = 0;
};

/// Where the bytes of one new file go. Destroyed without `close`, it keeps what it was given.
class FileWriter {
 public:
  virtual ~FileWriter() = default;
  /// Stores all of `size` bytes; throws Failure when they cannot be stored.
  virtual void write(const char* bytes, std::size_t size) = 0;
  /// Ends the file, throwing Failure when its data could not be stored.
  virtual void close() = 0;
};

/// The files of the current folder and the paths below it, as the operating system keeps them.
FileLayer& disk_files();

/// A file read byte by byte through its own buffer. A byte 26 ends it as the physical end does.
class InputFile {
 public:
  /// Opens an existing regular file; throws Failure when it cannot. Anything else in its place
  /// (a folder, a named pipe, a socket, a device) is failure 75, found without waiting on it.
  explicit InputFile(const std::string& path, FileLayer& files = disk_files());
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  /// True when no byte is left before the physical end or the next byte 26.
  bool at_end();
  /// At a byte 26, which ends the text as the end of the file does.
  bool at_end_byte();
  /// Reads one byte; reading at the end is failure 62.
  char read_byte();
  /// Appends every byte before the next CR, LF or end of the file to `line`, a buffer at a time;
  /// a line that would grow beyond kTextCapacity is failure 14.
  void append_to_line_end(std::string& line);
  /// Reads one line of a pass file into `value`, leaving out its first `tag_length` characters,
  /// and consumes its end (a CR with the LF after it). Gives the full length of the line.
  std::size_t read_tagged_line(std::string& value, std::size_t tag_length);
  /// The name the file was opened by, which a failure reading it carries.
  const std::string& path() const { return path_; }

 private:
  bool fill();

  std::string path_;
  std::unique_ptr<FileReader> reader_;
  FileBuffer buffer_;
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  bool eof_ = false;
};

/// A new file written line by line with CR LF ends. Every file a run writes is one its clean-up
/// has just deleted, so one found in its place (a link planted since, say) is failure 75 and is
/// never followed. From its creation to its close a file on disk is one
/// `remove_files_being_written` removes.
class OutputFile {
 public:
  /// Creates the file; throws Failure when it cannot or when the name is taken.
  explicit OutputFile(const std::string& path, FileLayer& files = disk_files());
  /// Flushes what was written; a failure here can no longer be reported.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write_line(std::string_view text) { write_line(text, {}); }
  /// Writes the two texts as one line, without joining them first.
  void write_line(std::string_view first, std::string_view second) {
    // Pass files are millions of short lines: the common case is three copies into the buffer.
    const std::size_t size = first.size() + second.size() + 2;
    if (size > buffer_.size() - used_) {
      write_long_line(first, second);
      return;
    }
    char* at = buffer_.data() + used_;
    at = std::copy(first.begin(), first.end(), at);
    at = std::copy(second.begin(), second.end(), at);
    *at++ = '\r';
    *at++ = '\n';
    used_ += size;
  }
  /// Writes a line that begins with a prefix of exactly `N` characters, such as a field tag.
  template <std::size_t N>
  void write_line(const std::array<char, N>& prefix, std::string_view text) {
    const std::size_t size = N + text.size() + 2;
    if (size > buffer_.size() - used_) {
      write_long_line(std::string_view(prefix.data(), N), text);
      return;
    }
    // A copy of a known size compiles to a few moves; the pass files are mostly such prefixes.
    char* at = buffer_.data() + used_;
    std::memcpy(at, prefix.data(), N);
    at = std::copy(text.begin(), text.end(), at + N);
    *at++ = '\r';
    *at++ = '\n';
    used_ += size;
  }
  /// Flushes and closes, throwing Failure when the data could not be stored.
  void close();

 private:
  void write_long_line(std::string_view first, std::string_view second);
  void write_bytes(std::string_view bytes);
  void flush();

  std::string path_;
  std::unique_ptr<FileWriter> writer_;
  FileBuffer buffer_;
  std::size_t used_ = 0;
};

/// Returns the next line: up to a CR or LF (dropped), or up to the end of the file.
std::string read_text_line(InputFile& file);

}  // namespace rovan
