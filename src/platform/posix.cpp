#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace rovan::platform {
namespace {

/// The signals on which a run removes the files it has open for writing before it ends.
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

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

FileHandle open_for_reading(const std::string& path, FileKind& kind) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return kNoFile;
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return kNoFile;
  }
  kind = S_ISREG(status.st_mode)   ? FileKind::regular
         : S_ISDIR(status.st_mode) ? FileKind::folder
                                   : FileKind::other;
  // A regular file is read in the ordinary blocking way.
  if (const int flags = ::fcntl(fd, F_GETFL);
      kind == FileKind::regular && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return kNoFile;
  }
  return fd;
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

void prepare_process(void (*clean_up)() noexcept) {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    hold_standard_descriptor(fd);
  if (clean_up == nullptr)
    return;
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

long long write_standard_output(const char* bytes, std::size_t size) {
  for (;;) {
    const ssize_t count = ::write(STDOUT_FILENO, bytes, size);
    if (count >= 0 || errno != EINTR)
      return count;
  }
}

void write_standard_error(std::string_view text) {
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
}

Folder::Folder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    ::close(fd);
    return;
  }
  handle_ = fd;
  volume_ = status.st_dev;
  index_ = status.st_ino;
}

Folder::~Folder() {
  close();
}

bool Folder::try_lock() {
  // flock on the folder itself: nothing is created, and the lock goes with the process.
  return ::flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

void Folder::lock() {
  while (::flock(static_cast<int>(handle_), LOCK_EX) != 0 && errno == EINTR) {
  }
}

void Folder::close() {
  if (handle_ != kNoFile)
    ::close(static_cast<int>(handle_));
  handle_ = kNoFile;
}

}  // namespace rovan::platform
