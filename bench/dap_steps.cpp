// The debug adapter's rows of bench/run: processor time from a request to its answer for a step
// and a step back, and the instructions per second of processor time of a continue whose
// breakpoints are never hit, and of one past a breakpoint in the hot loop whose condition is
// false each time it is asked. The adapter is driven in-process, every message framed and read
// back as it travels through the pipe, so only the adapter's own work is timed.
//
//   dap_steps SOURCE CYCLES [REPEAT]
//     prints: step-median-ms step-worst-ms back-median-ms back-worst-ms instructions-per-second
//             instructions-per-second-past-a-false-condition

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dap/server.h"
#include "protocol/framing.h"
#include "protocol/message_reader.h"

namespace {

double processor_ms() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

using rovan::dap::Json;

class Client {
 public:
  Client()
      : server_([this](const Json& message) {
          const std::string framed = rovan::protocol::frame(message.dump());
          stopped_ = stopped_ || message.value("event", "") == "stopped";
          written_ += framed.size();
        }) {}

  /// Sends a request and waits for the stop it leads to; gives the processor time it took.
  double until_stopped(const std::string& command, const Json& arguments = Json::object()) {
    stopped_ = false;
    const double start = processor_ms();
    rovan::protocol::MessageReader reader;
    reader.feed(rovan::protocol::frame(
        Json{{"seq", ++seq_}, {"type", "request"}, {"command", command}, {"arguments", arguments}}
            .dump()));
    rovan::protocol::ReadBody message;
    while (reader.next(message))
      server_.receive(message);
    while (!stopped_ && server_.busy())
      server_.work();
    return processor_ms() - start;
  }
  void send(const std::string& command, const Json& arguments = Json::object()) {
    until_stopped(command, arguments);
  }

 private:
  rovan::dap::Server server_;
  int seq_ = 0;
  bool stopped_ = false;
  std::size_t written_ = 0;
};

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3)
    return 2;
  const std::uint64_t cycles = std::stoull(argv[2]);
  const int repeat = argc > 3 ? std::stoi(argv[3]) : 50;
  Client client;
  client.send("initialize", {{"adapterID", "rovan"}});
  client.send("launch", {{"program", argv[1]}, {"maxCycles", cycles}});
  // Ten breakpoints on instructions the run never reaches.
  Json never = Json::array();
  for (int address = 0x11; address < 0x1B; ++address)
    never.push_back({{"instructionReference", std::to_string(address)}});
  client.send("setInstructionBreakpoints", {{"breakpoints", never}});
  const double run_ms = client.until_stopped("configurationDone");
  std::vector<double> back;
  std::vector<double> step;
  for (int i = 0; i < repeat; ++i)
    back.push_back(client.until_stopped("stepBack", {{"threadId", 1}}));
  for (int i = 0; i < repeat; ++i)
    step.push_back(client.until_stopped("stepIn", {{"threadId", 1}}));
  // The label `inner` starts the hot loop: its condition is asked every ten instructions.
  Client conditional;
  conditional.send("initialize", {{"adapterID", "rovan"}});
  conditional.send("launch", {{"program", argv[1]}, {"maxCycles", cycles}});
  conditional.send("setFunctionBreakpoints",
                   {{"breakpoints", {{{"name", "inner"}, {"condition", "s6 == 01 and not C"}}}}});
  const double conditional_ms = conditional.until_stopped("configurationDone");
  std::printf("%.3f %.3f %.3f %.3f %.0f %.0f\n", median(step),
              *std::max_element(step.begin(), step.end()), median(back),
              *std::max_element(back.begin(), back.end()),
              static_cast<double>(cycles / 2) / (run_ms / 1e3),
              static_cast<double>(cycles / 2) / (conditional_ms / 1e3));
  return 0;
}
