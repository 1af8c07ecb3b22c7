// rovan-lsp: the language server over standard input and output.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "isa/version.h"
#include "lsp/server.h"
#include "platform/platform.h"
#include "protocol/framing.h"
#include "protocol/message_reader.h"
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

/// Writes all bytes; false once the client no longer reads.
bool write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const long long count =
        platform::write_standard(platform::Standard::output, bytes.data(), bytes.size());
    if (count < 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

/// Standard input, handed over by a thread of its own. The server waits for input or for the next
/// run due, whichever comes first, and a pipe on Windows cannot be waited on with a time limit: so
/// one thread blocks in the read, and the server waits on this. The reader reads again only once
/// the server has taken what it read, so a client that writes faster than the server works is
/// held back by the pipe, as it would be without the thread.
struct Input {
  std::mutex mutex;
  std::condition_variable changed;
  std::string bytes;   ///< read and not yet taken
  bool ended = false;  ///< the client closed its end, or reading failed
};

/// Reads standard input into `input` until its end. The thread is never joined: when the server
/// ends it may still be blocked in the read, and the end of the process ends it; `input` is shared
/// so that it outlives the server either way.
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
    input->bytes.assign(buffer.data(), static_cast<std::size_t>(count));
    input->changed.notify_all();
    input->changed.wait(lock, [&] { return input->bytes.empty(); });
  }
}

int serve() {
  bool client_gone = false;
  lsp::Server server(
      [&](const lsp::Json& message) {
        if (!client_gone && !write_all(rovan::protocol::frame(
                                message.dump(-1, ' ', false, lsp::Json::error_handler_t::replace))))
          client_gone = true;
      },
      kDebounce);
  rovan::protocol::MessageReader reader;
  const auto input = std::make_shared<Input>();
  std::thread(read_input, input).detach();
  std::string bytes;
  while (!client_gone && !server.exiting()) {
    const auto next = server.run_due(lsp::Clock::now());
    bool ended = false;
    {
      std::unique_lock lock(input->mutex);
      const auto arrived = [&] { return !input->bytes.empty() || input->ended; };
      if (!next)
        input->changed.wait(lock, arrived);
      else if (!input->changed.wait_until(lock, *next, arrived))
        continue;
      bytes.swap(input->bytes);
      input->bytes.clear();
      ended = input->ended;
      input->changed.notify_all();
    }
    if (bytes.empty() && ended)
      break;  // the client closed its end without the exit notification
    reader.feed(bytes);
    bytes.clear();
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
    return std::fwrite(kUsage.data(), 1, kUsage.size(), stdout) == kUsage.size() &&
                   std::fflush(stdout) == 0
               ? 0
               : 2;
  if (option == "--version") {
    const std::string line = "rovan-lsp " + std::string(rovan::kVersion) + "\n";
    return std::fwrite(line.data(), 1, line.size(), stdout) == line.size() &&
                   std::fflush(stdout) == 0
               ? 0
               : 2;
  }
  try {
    return serve();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rovan-lsp: %s\n", error.what());
    return 2;
  }
}
