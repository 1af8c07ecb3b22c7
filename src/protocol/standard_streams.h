// A server's standard streams: its input read by a thread of its own, so that a server waits on
// it for the next message, for a time, or not at all, in the same way on Linux and on Windows,
// where a pipe can be neither polled nor waited on with a time limit; its output written a whole
// message at a time.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "protocol/json.h"

namespace rovan::protocol {

/// The one reader of a process's standard input. The thread reads again only once the server
/// has taken what it read, so a client that writes faster than the server works is held back by
/// the pipe, as it would be without the thread. The thread is never joined: when the server ends
/// it may still be blocked in the read, and the end of the process ends it.
class StandardInput {
 public:
  using Clock = std::chrono::steady_clock;

  /// Starts the thread.
  StandardInput();

  /// Waits until bytes have arrived or the input has ended.
  void wait();
  /// The same, until `deadline` at the latest: false when the deadline came first.
  bool wait_until(Clock::time_point deadline);
  /// Puts what has arrived (perhaps nothing) in place of `bytes` and lets the thread read on.
  /// True once the input has ended: the client closed its end, or reading failed; `bytes` then
  /// holds the last that arrived.
  bool take(std::string& bytes);

  /// What the thread and the server share; it lives as long as either of them.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

/// Writes a message, framed, to standard output; false once the client no longer reads.
bool write_message(const Json& message);

}  // namespace rovan::protocol
