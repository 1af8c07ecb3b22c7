// rovan-lsp: the language server over standard input and output.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "isa/version.h"
#include "lsp/framing.h"
#include "lsp/server.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: rovan-lsp [--stdio]\n"
    "The language server of the rovan assembler. An editor starts it and speaks the Language\n"
    "Server Protocol with it over standard input and output.\n"
    "  --stdio     the default and only transport, accepted for editors that pass it\n"
    "  --help      this text\n"
    "  --version   the version\n";

/// How long a document must stay unchanged before it is assembled again.
constexpr auto kDebounce = std::chrono::milliseconds(150);

/// Writes all bytes; false once the client no longer reads.
bool write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

int serve() {
  // A client that goes away must end the server through a failed write, not a signal.
  ::signal(SIGPIPE, SIG_IGN);
  bool client_gone = false;
  rovan::lsp::Server server(
      [&](const rovan::lsp::Json& message) {
        if (!client_gone && !write_all(rovan::lsp::frame(message.dump(
                                -1, ' ', false, rovan::lsp::Json::error_handler_t::replace))))
          client_gone = true;
      },
      kDebounce);
  rovan::lsp::FrameReader reader;
  std::string buffer(64 * 1024, '\0');
  while (!client_gone && !server.exiting()) {
    const auto now = rovan::lsp::Clock::now();
    const auto next = server.run_due(now);
    int timeout = -1;
    if (next) {
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
      timeout = static_cast<int>(std::max<long long>(0, wait));
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, timeout);
    if (ready < 0 && errno != EINTR)
      return 1;
    if (ready <= 0)
      continue;
    const ssize_t count = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    if (count <= 0)
      break;  // the client closed its end without the exit notification
    reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
    for (auto event = reader.next();
         event.kind != rovan::lsp::FrameReader::Kind::none && !server.exiting() && !client_gone;
         event = reader.next()) {
      if (event.kind == rovan::lsp::FrameReader::Kind::error)
        server.frame_error(event.text);
      else
        server.receive(event.text, rovan::lsp::Clock::now());
    }
  }
  return server.exiting() ? server.exit_status() : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view option = argc > 1 ? argv[1] : "";
  if (argc > 2 ||
      (argc == 2 && option != "--stdio" && option != "--help" && option != "--version")) {
    std::fprintf(stderr, "rovan-lsp: unexpected '%s'\nTry 'rovan-lsp --help'.\n",
                 argc > 2 && option == "--stdio" ? argv[2] : argv[1]);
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
