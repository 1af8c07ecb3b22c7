#include "platform/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace rovan {
namespace {

/// The names of the files being written, where a signal handler can reach them: the assembler
/// has two open at most, each tool one. Each points into the object that owns the name.
constexpr int kWriteSlots = 8;
std::atomic<const char*> files_being_written[kWriteSlots];
static_assert(std::atomic<const char*>::is_always_lock_free);

extern "C" void end_on_interrupt(int signal) {
  remove_files_being_written();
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

}  // namespace

void prepare_process() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    hold_standard_descriptor(fd);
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

SignalsHeldOff::SignalsHeldOff() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : kInterruptSignals)
    sigaddset(&held, signal);
  ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

SignalsHeldOff::~SignalsHeldOff() {
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

int enter_file_being_written(const char* path) {
  for (int slot = 0; slot < kWriteSlots; ++slot) {
    const char* empty = nullptr;
    if (files_being_written[slot].compare_exchange_strong(empty, path))
      return slot;
  }
  return -1;
}

void leave_file_being_written(int slot) {
  if (slot >= 0)
    files_being_written[slot].store(nullptr);
}

void remove_files_being_written() noexcept {
  for (std::atomic<const char*>& slot : files_being_written) {
    if (const char* path = slot.load(); path != nullptr)
      ::unlink(path);
  }
}

}  // namespace rovan
