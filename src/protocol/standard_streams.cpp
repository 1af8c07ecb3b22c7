/*
 * Passes standard input from a detached reader thread to the server through one mutex-guarded
 * buffer, and writes each reply framed to standard output. The thread appends what it read and
 * waits until `take` swaps the buffer out; `wait` and `wait_until` block on the same condition
 * variable until bytes or the end have arrived.
 */
#include "protocol/standard_streams.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/platform.h"
#include "protocol/framing.h"

namespace rovan::protocol {

struct StandardInput::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::string bytes;   ///< read and not yet taken
  bool ended = false;  ///< the client closed its end, or reading failed

  bool arrived() const { return !bytes.empty() || ended; }
};

namespace {

void read_standard_input(std::shared_ptr<StandardInput::Shared> shared) {
  std::string buffer(64 * 1024, '\0');
  for (;;) {
    const long long count = platform::read_standard_input(buffer.data(), buffer.size());
    std::unique_lock lock(shared->mutex);
    // A count of zero or less is taken as the end; `ended` is set under the lock, so a waiting
    // server wakes to it together with any bytes not yet taken.
    if (count <= 0) {
      shared->ended = true;
      shared->changed.notify_all();
      return;
    }
    shared->bytes.append(buffer.data(), static_cast<std::size_t>(count));
    shared->changed.notify_all();
    // The next read starts only after `take` has emptied the buffer and notified, so at most one
    // read's bytes are held here at a time.
    shared->changed.wait(lock, [&] { return shared->bytes.empty(); });
  }
}

}  // namespace

StandardInput::StandardInput() : shared_(std::make_shared<Shared>()) {
  std::thread(read_standard_input, shared_).detach();
}

void StandardInput::wait() {
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait(lock, [&] { return shared_->arrived(); });
}

bool StandardInput::wait_until(Clock::time_point deadline) {
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_until(lock, deadline, [&] { return shared_->arrived(); });
}

bool StandardInput::take(std::string& bytes) {
  bytes.clear();
  std::unique_lock lock(shared_->mutex);
  bytes.swap(shared_->bytes);
  shared_->changed.notify_all();
  return shared_->ended;
}

bool write_message(const Json& message) {
  return platform::write_all_standard(platform::Standard::output, frame(body_text(message))) == 0;
}

}  // namespace rovan::protocol
