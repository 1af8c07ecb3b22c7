// rovan-dap: the debug adapter over standard input and output.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "dap/server.h"
#include "isa/version.h"
#include "platform/platform.h"
#include "protocol/message_reader.h"
#include "protocol/standard_streams.h"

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

int serve() {
  bool client_gone = false;
  dap::Server server([&](const dap::Json& message) {
    if (!client_gone && !rovan::protocol::write_message(message))
      client_gone = true;
  });
  rovan::protocol::MessageReader reader;
  rovan::protocol::StandardInput input;
  std::string bytes;
  while (!client_gone && !server.ended()) {
    // While a run goes on, only what has arrived is taken; otherwise the adapter waits.
    if (!server.busy())
      input.wait();
    const bool ended = input.take(bytes);
    reader.feed(bytes);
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
  return platform::write_all_standard(platform::Standard::output, text) == 0;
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
