#include "app/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "model/files.h"

namespace rovan {
namespace {

constexpr std::size_t kConsoleBufferSize = 64 * 1024;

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
  remove_files_on_signals();
}

void remove_files_on_signals() {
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

StandardOutputBuffer::StandardOutputBuffer()
    : buffer_(std::make_unique_for_overwrite<char[]>(kConsoleBufferSize)) {
  setp(buffer_.get(), buffer_.get() + kConsoleBufferSize);
}

StandardOutputBuffer::~StandardOutputBuffer() {
  drain();
}

bool StandardOutputBuffer::drain() {
  if (error_ != 0)
    return false;
  const char* at = pbase();
  while (at < pptr()) {
    const ssize_t count = ::write(STDOUT_FILENO, at, static_cast<std::size_t>(pptr() - at));
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0) {
      error_ = count < 0 ? errno : EIO;
      // An empty put area sends every later character to overflow, which refuses it.
      setp(buffer_.get(), buffer_.get());
      errno = error_;
      return false;
    }
    at += count;
  }
  setp(buffer_.get(), buffer_.get() + kConsoleBufferSize);
  return true;
}

StandardOutputBuffer::int_type StandardOutputBuffer::overflow(int_type c) {
  if (!drain())
    return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int StandardOutputBuffer::sync() {
  return drain() ? 0 : -1;
}

}  // namespace rovan
