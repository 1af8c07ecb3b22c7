#pragma once

// The operating system as the tools see it: POSIX in posix.cpp, Win32 in win32.cpp, one of them
// built. Every failure leaves its reason in `errno` as the C library's <cerrno> names it, with the
// meaning Linux gives it; the Windows side translates its own errors into these in one table, so
// that the layers above decide every failure number and message once, for both systems.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovan::platform {

/// An open file: a descriptor on POSIX, a handle on Windows.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

/// The error of an exhausted disk quota, which the layers above count as a full disk (Windows
/// says so with a full disk's own error).
extern const int kQuotaExceeded;

/// What a name opened for reading turned out to be. Only a regular file ends and reads the same
/// each time; a folder, a device (`/dev/zero`, `NUL`, `CON`), a pipe or a socket is refused.
enum class FileKind { regular, folder, other };

/// What a file is, and which: two names of one file give the same volume and index.
struct FileFacts {
  FileKind kind = FileKind::other;
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  std::uint64_t size = 0;  ///< of a regular file
};

/// The facts of an open file. False (errno set) when they cannot be had.
bool facts_of(FileHandle file, FileFacts& facts);
/// The facts of what a name reaches, through links. False (errno set) when it reaches nothing.
bool facts_of(const std::string& path, FileFacts& facts);

/// Opens an existing file for reading without waiting on it (a named pipe with no writer would
/// hold the run). Gives kNoFile when it cannot; otherwise the handle, which the caller closes,
/// and its facts (a device or a pipe, whose facts cannot all be had, is `other`).
FileHandle open_for_reading(const std::string& path, FileFacts& facts);
/// The same, for a caller that needs only what the file is.
inline FileHandle open_for_reading(const std::string& path, FileKind& kind) {
  FileFacts facts;
  const FileHandle file = open_for_reading(path, facts);
  kind = facts.kind;
  return file;
}

/// The permission bits of the regular file a name itself holds (not through a link), or -1 when
/// it holds none or the system keeps no such bits.
int regular_file_mode(const std::string& path);
/// Gives an open file the permission bits `regular_file_mode` found; nothing where there are none.
void give_mode(FileHandle file, int mode);

/// Opens what exists at a name (a device, a pipe) for writing, as it is.
FileHandle open_for_writing(const std::string& path);

/// This process's number, which names its temporary files apart from other runs'.
std::uint64_t process_id();

/// Creates a new regular file for writing. Whatever already holds the name (a file, a link, a
/// folder, a device) is refused (EEXIST, or EACCES for a folder on Windows) and is neither
/// followed nor written through. The file can be removed while it is open, which the interrupt
/// clean-up relies on.
FileHandle create_new_file(const std::string& path);

/// Reads up to `size` bytes: the count, 0 at the end, -1 when refused.
long long read_file(FileHandle file, char* bytes, std::size_t size);
/// Writes up to `size` bytes: the count written, -1 when refused.
long long write_file(FileHandle file, const char* bytes, std::size_t size);
/// 0, or -1 when what was written could not be stored.
int close_file(FileHandle file);

/// Removes a file, or a link without following it; never a folder. A read-only file goes too, as
/// on Linux (Windows has its attribute taken off first). False when refused. Safe in a signal
/// handler on POSIX: it neither allocates nor takes a lock.
bool remove_file(const char* path);

/// Puts the file `from` in the place of `to`, replacing what is there, in one step, a read-only
/// file too, as on Linux. On Windows the new file is then read-only in its turn, as POSIX callers
/// keep the mode with `give_mode`. False when refused; on Windows that includes a `to` that
/// another program holds open.
bool replace_file(const std::string& from, const std::string& to);

/// True when `path` names a folder.
bool is_folder(const std::string& path);

/// The text of an error as Linux words it ("No such file or directory"), on both systems.
std::string error_text(int error);

/// The command line as UTF-8 words. On Windows it is read as UTF-16 and every `\` becomes `/`,
/// so names reach files, the console and diagnostics as they do on Linux. `values()` gives an
/// argv that lives as long as the object, for option parsers.
class Arguments {
 public:
  Arguments(int argc, char** argv);
  int count() const { return static_cast<int>(pointers_.size()) - 1; }
  char** values() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

/// Sets up the standard streams of a tool: standard output and error take bytes as they are (no
/// line end translation), and a closed standard descriptor is held by a stand-in that refuses
/// writes, so no file takes its place.
void prepare_standard_streams();

/// When the run is interrupted, `clean_up` runs before the process ends as the interruption would
/// have ended it. On POSIX that is every signal whose default action ends the process and that
/// can be caught; on Windows Ctrl-C, Ctrl-Break, closing the console, logging off and shutting
/// down. An interruption the process was started to ignore stays ignored.
void on_interrupt(void (*clean_up)() noexcept);

/// What an interruption does, here and now: `clean_up`, then the end of the process. For the
/// tests, since a CI machine has no console to press Ctrl-C in.
[[noreturn]] void interrupt_now();

/// Holds interruptions off while it lives, so that `clean_up` never sees a file half-entered.
class InterruptsHeldOff {
 public:
  InterruptsHeldOff();
  ~InterruptsHeldOff();
  InterruptsHeldOff(const InterruptsHeldOff&) = delete;
  InterruptsHeldOff& operator=(const InterruptsHeldOff&) = delete;
};

/// True when standard output is a terminal that takes escape sequences (on Windows, a console
/// whose virtual-terminal mode could be turned on).
bool standard_output_takes_escapes();

enum class Standard { output, error };
/// True when the stream is a terminal or a console, where each line is wanted as it ends.
bool is_terminal(Standard stream);
/// Writes to standard output or error: the count written, -1 (errno set) when refused (a full
/// disk, a closed pipe).
long long write_standard(Standard stream, const char* bytes, std::size_t size);
/// Writes to standard error, ignoring a refusal: there is nowhere left to report it.
inline void write_standard_error(std::string_view text) {
  write_standard(Standard::error, text.data(), text.size());
}
/// Reads standard input as it comes, waiting for it: the count, 0 at its end, -1 when refused.
long long read_standard_input(char* bytes, std::size_t size);
/// A write to a pipe whose reader has gone then fails with EPIPE instead of ending the process,
/// for a program that ends on its own when its client goes.
void let_writes_to_a_closed_pipe_fail();

/// The name of the lock file that stands in for a folder's own lock, in the folder itself: only
/// those who may write the folder can put anything there. No file the tools write can have it:
/// the assembler's end in their fixed extensions, the tools' temporaries in `.tmp`.
inline constexpr char kLockFileName[] = ".rovan.lock";

/// A folder held so that runs in it can take turns. Where nothing is `found()` (a missing output
/// folder) there is nothing to lock, and the run fails there, or not, as it always has.
class Folder {
 public:
  explicit Folder(const std::string& path);
  ~Folder();
  Folder(Folder&& other) noexcept { *this = std::move(other); }
  Folder& operator=(Folder&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, kNoFile);
      lock_ = std::exchange(other.lock_, kNoFile);
      lock_file_ = std::exchange(other.lock_file_, kNoFile);
      lock_file_made_ = std::exchange(other.lock_file_made_, false);
      step_ = std::exchange(other.step_, Step::folder);
      found_ = std::exchange(other.found_, false);
      volume_ = other.volume_;
      index_ = other.index_;
      lock_file_name_ = std::move(other.lock_file_name_);
      why_not_ = std::move(other.why_not_);
    }
    return *this;
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  bool found() const { return found_; }
  /// The same folder, whatever names reached it ("." and "./prog" among them).
  bool same_as(const Folder& other) const {
    return volume_ == other.volume_ && index_ == other.index_;
  }
  /// One order of all folders, in which every run takes its locks.
  bool comes_before(const Folder& other) const {
    return volume_ != other.volume_ ? volume_ < other.volume_ : index_ < other.index_;
  }
  enum class Lock { taken, busy, impossible };
  /// Takes the folder's lock if it is free. On POSIX that is the folder's own lock and then its
  /// lock file's (`kLockFileName`), in that order. A run that cannot open or lock the folder
  /// itself locks the lock file alone, creating it where missing and keeping it; a run that has
  /// locked the folder itself creates a missing lock file for its own time only, so that no run
  /// that cannot open the folder works beside it. Where a run that needs the lock file cannot
  /// create it because the folder cannot be written, no run can write there either: nothing is
  /// held, and the lock counts as taken.
  Lock try_lock();
  /// Waits for the lock that try_lock found busy; false when it cannot be had after all.
  bool lock();
  /// Why the lock cannot be had, after `impossible` or a failed `lock`.
  const std::string& why_not() const { return why_not_; }
  /// The lock file this run created for its own time and removes before it gives up the lock (a
  /// run that can lock the folder itself leaves no file there), or nullptr. For the interrupt
  /// clean-up; valid until the folder is moved or closed.
  const char* lock_file_made() const { return lock_file_made_ ? lock_file_name_.c_str() : nullptr; }
  /// Gives up the lock and the folder, which is then no longer `found()`.
  void close();

 private:
  /// How far taking the lock has come, so that `lock` goes on where `try_lock` stopped.
  enum class Step { folder, lock_file, done };
  Lock take(bool wait);
  int lock_file_folder() const;
  const char* lock_file_in_folder() const;
  void close_lock_file();

  FileHandle handle_ = kNoFile;     ///< the folder, when it could be opened
  FileHandle lock_ = kNoFile;       ///< the folder's own lock: the folder itself, or a mutex
  FileHandle lock_file_ = kNoFile;  ///< the lock file, when one is held
  bool lock_file_made_ = false;     ///< created by this run, to be removed when it ends
  Step step_ = Step::folder;
  bool found_ = false;
  std::uint64_t volume_ = 0;
  std::uint64_t index_ = 0;
  std::string lock_file_name_;  ///< the lock file as a name the run can show and reach
  std::string why_not_;
};

}  // namespace rovan::platform
