#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/signals.h"

namespace rovan::platform {
namespace {

void (*interrupt_clean_up)() noexcept = nullptr;

extern "C" void end_on_interrupt(int signal) {
  if (interrupt_clean_up != nullptr)
    interrupt_clean_up();
  // Then end as the signal would have ended the process without the handler.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal, &default_action, nullptr);
  sigset_t this_one;
  sigemptyset(&this_one);
  sigaddset(&this_one, signal);
  ::raise(signal);
  ::sigprocmask(SIG_UNBLOCK, &this_one, nullptr);
  ::_exit(128 + signal);
}

/// A closed standard descriptor gets /dev/null opened for reading in its place.
void hold_standard_descriptor(int fd) {
  if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
    return;
  const int stand_in = ::open("/dev/null", O_RDONLY);
  if (stand_in < 0 || stand_in == fd)
    return;
  ::dup2(stand_in, fd);
  ::close(stand_in);
}

/// The mask in force before the interruptions were held off, and how deeply they are.
sigset_t mask_before_holding;
int holding_depth = 0;

}  // namespace

const int kQuotaExceeded = EDQUOT;

namespace {

void take_facts(const struct stat& status, FileFacts& facts) {
  facts.kind = S_ISREG(status.st_mode)   ? FileKind::regular
               : S_ISDIR(status.st_mode) ? FileKind::folder
                                         : FileKind::other;
  facts.volume = static_cast<std::uint64_t>(status.st_dev);
  facts.index = static_cast<std::uint64_t>(status.st_ino);
  facts.size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

}  // namespace

bool facts_of(FileHandle file, FileFacts& facts) {
  struct stat status {};
  if (::fstat(static_cast<int>(file), &status) != 0)
    return false;
  take_facts(status, facts);
  return true;
}

bool facts_of(const std::string& path, FileFacts& facts) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    return false;
  take_facts(status, facts);
  return true;
}

int regular_file_mode(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return -1;
  return static_cast<int>(status.st_mode & 0777);
}

void give_mode(FileHandle file, int mode) {
  if (mode >= 0)
    ::fchmod(static_cast<int>(file), static_cast<mode_t>(mode));
}

FileHandle open_for_reading(const std::string& path, FileFacts& facts) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return kNoFile;
  // A regular file is read in the ordinary blocking way.
  const int flags = ::fcntl(fd, F_GETFL);
  if (!facts_of(fd, facts) || (facts.kind == FileKind::regular &&
                               (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0))) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return kNoFile;
  }
  return fd;
}

FileHandle open_for_writing(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

std::uint64_t process_id() {
  return static_cast<std::uint64_t>(::getpid());
}

FileHandle create_new_file(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

long long read_file(FileHandle file, char* bytes, std::size_t size) {
  return ::read(static_cast<int>(file), bytes, size);
}

long long write_file(FileHandle file, const char* bytes, std::size_t size) {
  return ::write(static_cast<int>(file), bytes, size);
}

int close_file(FileHandle file) {
  return ::close(static_cast<int>(file));
}

bool remove_file(const char* path) {
  // unlink, not remove: an empty folder that happens to carry a file's name must not vanish.
  return ::unlink(path) == 0;
}

bool replace_file(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool is_folder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string error_text(int error) {
  return std::strerror(error);
}

Arguments::Arguments(int argc, char** argv) : words_(argv, argv + argc) {
  for (std::string& word : words_)
    pointers_.push_back(word.data());
  pointers_.push_back(nullptr);
}

void prepare_standard_streams() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    hold_standard_descriptor(fd);
}

void on_interrupt(void (*clean_up)() noexcept) {
  interrupt_clean_up = clean_up;
  for (int signal : kInterruptSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
      continue;
    struct sigaction action {};
    action.sa_handler = end_on_interrupt;
    sigemptyset(&action.sa_mask);
    for (int other : kInterruptSignals)
      sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
  }
}

void interrupt_now() {
  end_on_interrupt(SIGINT);
  ::_exit(128 + SIGINT);
}

InterruptsHeldOff::InterruptsHeldOff() {
  if (holding_depth++ > 0)
    return;
  sigset_t held;
  sigemptyset(&held);
  for (int signal : kInterruptSignals)
    sigaddset(&held, signal);
  ::pthread_sigmask(SIG_BLOCK, &held, &mask_before_holding);
}

InterruptsHeldOff::~InterruptsHeldOff() {
  if (--holding_depth == 0)
    ::pthread_sigmask(SIG_SETMASK, &mask_before_holding, nullptr);
}

bool standard_output_takes_escapes() {
  return ::isatty(STDOUT_FILENO) != 0;
}

bool is_terminal(Standard stream) {
  return ::isatty(stream == Standard::output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

long long write_standard(Standard stream, const char* bytes, std::size_t size) {
  for (;;) {
    const ssize_t count =
        ::write(stream == Standard::output ? STDOUT_FILENO : STDERR_FILENO, bytes, size);
    if (count >= 0 || errno != EINTR)
      return count;
  }
}

long long read_standard_input(char* bytes, std::size_t size) {
  for (;;) {
    const ssize_t count = ::read(STDIN_FILENO, bytes, size);
    if (count >= 0 || (errno != EINTR && errno != EAGAIN))
      return count;
    // A standard input left non-blocking by whoever started us: wait for it here.
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (errno == EAGAIN)
      ::poll(&input, 1, -1);
  }
}

void let_writes_to_a_closed_pipe_fail() {
  ::signal(SIGPIPE, SIG_IGN);
}

Folder::Folder(const std::string& path) {
  struct stat status {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 && ::fstat(fd, &status) == 0) {
    handle_ = fd;
  } else {
    if (fd >= 0)
      ::close(fd);
    // Write and search rights without read (mode 0333) let the run work there, but not open it.
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
      return;
  }
  found_ = true;
  volume_ = status.st_dev;
  index_ = status.st_ino;
  if (path != ".")
    lock_file_name_ = path.ends_with('/') ? path : path + "/";
  lock_file_name_ += kLockFileName;
}

Folder::~Folder() {
  close();
}

namespace {

/// flock through interruptions, waiting for the lock only when asked to.
int take_flock(FileHandle file, bool wait) {
  int result = 0;
  while ((result = ::flock(static_cast<int>(file), wait ? LOCK_EX : LOCK_EX | LOCK_NB)) != 0 &&
         errno == EINTR) {
  }
  return result;
}

}  // namespace

int Folder::lock_file_folder() const {
  return handle_ != kNoFile ? static_cast<int>(handle_) : AT_FDCWD;
}

const char* Folder::lock_file_in_folder() const {
  return handle_ != kNoFile ? kLockFileName : lock_file_name_.c_str();
}

Folder::Lock Folder::take(bool wait) {
  if (step_ == Step::folder) {
    // flock on the folder itself: nothing is created, and the lock goes with the process.
    if (handle_ != kNoFile) {
      if (take_flock(handle_, wait) == 0)
        lock_ = handle_;
      else if (errno == EWOULDBLOCK)
        return Lock::busy;
      // Otherwise a file system without such locks: the lock file stands in alone.
    }
    step_ = Step::lock_file;
  }
  if (step_ == Step::done)
    return Lock::taken;

  // Reached through the open folder where there is one, so that a folder above renamed meanwhile
  // changes nothing.
  const int folder = lock_file_folder();
  const char* const name = lock_file_in_folder();
  const bool folder_locked = lock_ != kNoFile;
  const auto refuse = [this](int error) {
    why_not_ = lock_file_name_ + ": " + error_text(error);
    return Lock::impossible;
  };
  constexpr int kOpen = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  for (;;) {
    if (lock_file_ == kNoFile) {
      // Opened first without O_CREAT: where the system guards the files of others in a shared
      // sticky folder, O_CREAT on another user's existing file is refused.
      int fd = ::openat(folder, name, kOpen);
      bool made = false;
      if (fd < 0 && errno == ENOENT) {
        {
          // Made with its final mode at once: a file that stood for a moment with the mode the
          // umask leaves would turn away another user's run that opened it then. Only the
          // assembler's single thread takes folder locks, so the process-wide umask may change.
          const mode_t mask = ::umask(0);
          fd = ::openat(folder, name, kOpen | O_CREAT | O_EXCL, 0666);
          const int error = errno;
          ::umask(mask);
          errno = error;
        }
        if (fd < 0 && errno == EEXIST)
          continue;  // another run created it in between
        // The folder's own lock is enough where no lock file can be made beside it; and where
        // the folder cannot be written, no run can write there to take turns with.
        if (fd < 0 && (folder_locked || errno == EACCES || errno == EROFS)) {
          step_ = Step::done;
          return Lock::taken;
        }
        made = fd >= 0;
        // A default access list of the folder may still narrow the mode given at creation.
        if (made)
          ::fchmod(fd, 0666);
      }
      if (fd < 0)
        return refuse(errno);
      lock_file_ = fd;
      lock_file_made_ = made && folder_locked;
      struct stat status {};
      if (::fstat(fd, &status) != 0) {
        const int error = errno;
        close_lock_file();
        return refuse(error);
      }
      if (!S_ISREG(status.st_mode)) {
        close_lock_file();
        why_not_ = lock_file_name_ + " is not a regular file";
        return Lock::impossible;
      }
    }
    if (take_flock(lock_file_, wait) != 0)
      return errno == EWOULDBLOCK ? Lock::busy : refuse(errno);
    // A run that made the file for its own time removes it before it gives up the lock, so the
    // lock counts only while the name still holds the file that was locked.
    struct stat held {};
    struct stat named {};
    if (::fstat(static_cast<int>(lock_file_), &held) == 0 &&
        ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      step_ = Step::done;
      return Lock::taken;
    }
    lock_file_made_ = false;  // what the name holds now is not this run's to remove
    close_lock_file();
  }
}

Folder::Lock Folder::try_lock() {
  return take(false);
}

bool Folder::lock() {
  return take(true) == Lock::taken;
}

void Folder::close_lock_file() {
  if (lock_file_ == kNoFile)
    return;
  // Removed while still locked: a run waiting for it then finds the name gone and starts again.
  if (lock_file_made_)
    ::unlinkat(lock_file_folder(), lock_file_in_folder(), 0);
  ::close(static_cast<int>(lock_file_));
  lock_file_ = kNoFile;
  lock_file_made_ = false;
}

void Folder::close() {
  close_lock_file();
  if (handle_ != kNoFile)
    ::close(static_cast<int>(handle_));
  handle_ = kNoFile;
  lock_ = kNoFile;
  step_ = Step::folder;
  found_ = false;
}

}  // namespace rovan::platform
