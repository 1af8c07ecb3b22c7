// Fuzz target: arbitrary bytes as what a client writes to the language server, cut into pieces
// where the input says, through the frame reader and the server with every run it starts.

#include <cstdint>
#include <string_view>

#include "lsp/server.h"
#include "protocol/message_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t sent = 0;
  rovan::lsp::Server server(
      [&](const rovan::lsp::Json& message) { sent += rovan::protocol::body_text(message).size(); },
      std::chrono::milliseconds(10));
  rovan::protocol::MessageReader reader;
  const auto now = rovan::lsp::Clock::time_point();
  // The first byte chooses the size of the pieces the stream arrives in.
  const std::size_t piece = input.empty() ? 1 : static_cast<unsigned char>(input[0]) % 64 + 1;
  while (!input.empty() && !server.exiting()) {
    reader.feed(input.substr(0, piece));
    input.remove_prefix(std::min(piece, input.size()));
    rovan::protocol::ReadBody message;
    while (reader.next(message))
      server.receive(message, now);
  }
  server.run_due(now + std::chrono::seconds(1));
  return 0;
}
