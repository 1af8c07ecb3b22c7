// rovan-lsp: the language server over standard input and output.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "isa/version.h"
#include "lsp/server.h"
#include "platform/platform.h"
#include "protocol/message_reader.h"
#include "protocol/standard_streams.h"
#include "tools/cli.h"

namespace {

namespace lsp = rovan::lsp;
namespace platform = rovan::platform;

constexpr std::string_view kUsage =
    "Usage: rovan-lsp [--stdio]\n"
    "\n"
    "The language server of the rovan assembler. An editor starts it and speaks the Language\n"
    "Server Protocol with it over standard input and output.\n"
    "\n"
    "Options:\n"
    "  --stdio    the default and only transport, accepted for editors that pass it\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

/// How long a document must stay unchanged before it is assembled again.
constexpr auto kDebounce = std::chrono::milliseconds(150);

int serve() {
  bool client_gone = false;
  lsp::Server server(
      [&](const lsp::Json& message) {
        if (!client_gone && !rovan::protocol::write_message(message))
          client_gone = true;
      },
      kDebounce);
  rovan::protocol::MessageReader reader;
  rovan::protocol::StandardInput input;
  std::string bytes;
  while (!client_gone && !server.exiting()) {
    // Input or the next run due, whichever comes first.
    if (const auto next = server.run_due(lsp::Clock::now()); !next)
      input.wait();
    else if (!input.wait_until(*next))
      continue;
    const bool ended = input.take(bytes);
    if (bytes.empty() && ended)
      break;  // the client closed its end without the exit notification
    reader.feed(bytes);
    rovan::protocol::ReadBody message;
    while (!server.exiting() && !client_gone && reader.next(message))
      server.receive(message, lsp::Clock::now());
  }
  return server.exiting() ? server.exit_status() : 1;
}

}  // namespace

int main(int raw_count, char** raw_values) {
  platform::prepare_standard_streams();
  // A client or a pipe that goes away must end the server through a failed write, with its
  // status, not through a signal.
  platform::let_writes_to_a_closed_pipe_fail();
  platform::Arguments arguments(raw_count, raw_values);
  const int argc = arguments.count();
  char** const argv = arguments.values();
  const std::string_view option = argc > 1 ? argv[1] : "";
  if (argc > 2 ||
      (argc == 2 && option != "--stdio" && option != "--help" && option != "--version")) {
    // Worded as every tool words the same mistake.
    const std::string_view wrong = argc > 2 && option == "--stdio" ? argv[2] : argv[1];
    const bool unknown = wrong.size() > 1 && wrong[0] == '-' && wrong != "--stdio" &&
                         wrong != "--help" && wrong != "--version";
    const std::string text =
        rovan::tools::message_text(unknown ? rovan::tools::Message::unknown_option
                                           : rovan::tools::Message::unexpected_argument,
                                   {wrong});
    std::fprintf(stderr, "rovan-lsp: %s\nTry 'rovan-lsp --help'.\n", text.c_str());
    return 2;
  }
  if (option == "--help")
    return platform::write_all_standard(platform::Standard::output, kUsage) == 0 ? 0 : 2;
  if (option == "--version") {
    const std::string line = "rovan-lsp " + std::string(rovan::kVersion) + "\n";
    return platform::write_all_standard(platform::Standard::output, line) == 0 ? 0 : 2;
  }
  try {
    return serve();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rovan-lsp: %s\n", error.what());
    return 2;
  }
}
