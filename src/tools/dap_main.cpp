// rovan-dap: the debug adapter over standard input and output.
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "dap/server.h"
#include "isa/version.h"
#include "platform/platform.h"
#include "protocol/framing.h"
#include "protocol/message_reader.h"

namespace {

namespace dap = rovan::dap;
namespace platform = rovan::platform;

constexpr std::string_view kUsage =
    "Usage: rovan-dap\n"
    "The debugger of the rovan toolchain. An editor starts it and speaks the Debug Adapter\n"
    "Protocol with it over standard input and output; it runs a .rvn source or a memory image\n"
    "on the machine of rovan-sim, forwards and backwards, cycle for cycle.\n"
    "  --help      this text\n"
    "  --version   the version\n";

/// Writes all bytes; false once the client no longer reads.
bool write_all(std::string_view bytes) {
  return platform::write_all_standard(platform::Standard::output, bytes) == 0;
}

/// Standard input, handed over by a thread of its own, so that a run can look for a pause
/// request between its slices without waiting (a Windows pipe cannot be polled).
struct Input {
  std::mutex mutex;
  std::condition_variable changed;
  std::string bytes;   ///< read and not yet taken
  bool ended = false;  ///< the client closed its end, or reading failed
};

/// Reads standard input into `input` until its end. The thread is never joined: the end of the
/// process ends it, and `input` is shared so that it outlives the adapter either way.
void read_input(std::shared_ptr<Input> input) {
  std::string buffer(64 * 1024, '\0');
  for (;;) {
    const long long count = platform::read_standard_input(buffer.data(), buffer.size());
    std::unique_lock lock(input->mutex);
    if (count <= 0) {
      input->ended = true;
      input->changed.notify_all();
      return;
    }
    input->bytes.append(buffer.data(), static_cast<std::size_t>(count));
    input->changed.notify_all();
    input->changed.wait(lock, [&] { return input->bytes.empty(); });
  }
}

int serve() {
  bool client_gone = false;
  dap::Server server([&](const dap::Json& message) {
    if (!client_gone && !write_all(rovan::protocol::frame(
                            message.dump(-1, ' ', false, dap::Json::error_handler_t::replace))))
      client_gone = true;
  });
  rovan::protocol::MessageReader reader;
  const auto input = std::make_shared<Input>();
  std::thread(read_input, input).detach();
  std::string bytes;
  while (!client_gone && !server.ended()) {
    bool ended = false;
    {
      std::unique_lock lock(input->mutex);
      // While a run goes on, only what has arrived is taken; otherwise the adapter waits.
      if (!server.busy())
        input->changed.wait(lock, [&] { return !input->bytes.empty() || input->ended; });
      bytes.swap(input->bytes);
      input->bytes.clear();
      ended = input->ended;
      input->changed.notify_all();
    }
    reader.feed(bytes);
    bytes.clear();
    rovan::protocol::ReadBody message;
    while (!server.ended() && !client_gone && reader.next(message))
      server.receive(message);
    if (ended)
      break;  // the client closed its end without a disconnect
    server.work();
  }
  return server.ended() ? 0 : 1;
}

bool print(std::string_view text) {
  return write_all(text);
}

}  // namespace

int main(int raw_count, char** raw_values) {
  platform::prepare_standard_streams();
  // A client that goes away must end the adapter through a failed write, not a signal.
  platform::let_writes_to_a_closed_pipe_fail();
  platform::Arguments arguments(raw_count, raw_values);
  const int argc = arguments.count();
  char** const argv = arguments.values();
  const std::string_view option = argc > 1 ? argv[1] : "";
  if (argc > 2 || (argc == 2 && option != "--help" && option != "--version")) {
    std::fprintf(stderr, "rovan-dap: unexpected '%s'\nTry 'rovan-dap --help'.\n",
                 argc > 2 && (option == "--help" || option == "--version") ? argv[2] : argv[1]);
    return 2;
  }
  if (option == "--help")
    return print(kUsage) ? 0 : 2;
  if (option == "--version")
    return print("rovan-dap " + std::string(rovan::kVersion) + "\n") ? 0 : 2;
  try {
    return serve();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rovan-dap: %s\n", error.what());
    return 2;
  }
}
