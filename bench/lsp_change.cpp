// The language server's row of bench/run: the processor time from a change of a buffer to its
// diagnostics, the debounce left out. The server is driven in-process, as the protocol would
// drive it, with one line of the buffer changed each time (alternately broken and mended), and
// the clock handed to it moved past the quiet time, so only the server's own work is timed.
//
//   lsp_change SOURCE [REPEAT]    prints: median-ms max-ms diagnostics-of-the-last-change

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lsp/server.h"

namespace {

double processor_ms() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    return 2;
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int repeat = argc > 2 ? std::stoi(argv[2]) : 50;
  using rovan::lsp::Json;

  std::size_t diagnostics = 0;
  bool published = false;
  rovan::lsp::Server server(
      [&](const Json& message) {
        if (message.value("method", "") == "textDocument/publishDiagnostics") {
          diagnostics = message["params"]["diagnostics"].size();
          published = true;
        }
      },
      std::chrono::milliseconds(150));
  auto now = rovan::lsp::Clock::now();
  const auto send = [&](const Json& message) { server.receive(message.dump(), now); };
  send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", Json::object()}});
  const std::string uri = "file:///bench/prog.rvn";
  send({{"jsonrpc", "2.0"},
        {"method", "textDocument/didOpen"},
        {"params",
         {{"textDocument",
           {{"uri", uri}, {"languageId", "rovan"}, {"version", 1}, {"text", text}}}}}});

  std::vector<double> times;
  for (int i = 0; i < repeat; ++i) {
    // The first line is a comment: "x" after its ';' changes nothing, before it an error.
    const Json change = {{"range",
                          {{"start", {{"line", 0}, {"character", 0}}},
                           {"end", {{"line", 0}, {"character", i % 2 == 0 ? 0 : 1}}}}},
                         {"text", i % 2 == 0 ? "x" : ""}};
    const std::string message =
        Json{{"jsonrpc", "2.0"},
             {"method", "textDocument/didChange"},
             {"params",
              {{"textDocument", {{"uri", uri}, {"version", i + 2}}}, {"contentChanges", {change}}}}}
            .dump();
    published = false;
    const double start = processor_ms();
    server.receive(message, now);
    now += std::chrono::seconds(1);
    server.run_due(now);
    times.push_back(processor_ms() - start);
    if (!published)
      return 1;
  }
  std::sort(times.begin(), times.end());
  std::printf("%.3f %.3f %zu\n", times[times.size() / 2], times.back(), diagnostics);
  return 0;
}
