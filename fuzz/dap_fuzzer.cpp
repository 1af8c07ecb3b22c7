// Fuzz target: exchanges between a client and the debug adapter. An input is one message body a
// line, each framed as a client frames it, or, after a '!', bytes written as they stand (broken
// frames). The exchange mutator cuts, repeats, swaps and inserts whole messages as well as
// changing bytes, so that runs reach launched programs, breakpoints and moves both ways. Every
// request whose frame and JSON were intact must get exactly one response, until a disconnect.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dap/server.h"
#include "protocol/framing.h"
#include "protocol/message_reader.h"

// A libFuzzer target that drives the debug adapter's Server with exchanges built from the input,
// one line per message. LLVMFuzzerInitialize writes a source program, its stimulus and a hex image
// into a folder under TMPDIR and stores its path in `folder`, which with_folder later puts into
// every program name. LLVMFuzzerTestOneInput frames each line (or feeds it raw after '!'), hands
// every complete message to the server and gives it a few work slices. It also counts requests and
// responses by sequence number and aborts when they differ. LLVMFuzzerCustomMutator edits whole
// lines and falls back to libFuzzer's own byte mutator, declared here, for changes inside one
// line.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max);

namespace {

/// Programs for the exchanges to launch, in a folder of their own below $TMPDIR.
constexpr const char* kProgram =
    "            NAMEREG s0, count\n"
    "start:      LOAD    count, 00\n"
    "            ENABLE  INTERRUPT\n"
    "loop:       CALL    bump\n"
    "            OUTPUT  count, 01\n"
    "            JUMP    loop\n"
    "bump:       ADD     count, 01\n"
    "            RETURN\n"
    "            ADDRESS 80\n"
    "isr:        INPUT   s2, 05\n"
    "            RETURNI ENABLE\n"
    "            ADDRESS FF\n"
    "            JUMP    isr\n";

/// Whole messages the mutator inserts: every request the adapter knows, with typical arguments.
constexpr const char* kMessages[] = {
    R"m({"seq":1,"type":"request","command":"initialize","arguments":{"adapterID":"rovan"}})m",
    R"m({"seq":2,"type":"request","command":"launch","arguments":{"program":"prog.rvn","input":"prog.in","stopOnEntry":true,"maxCycles":100000}})m",
    R"m({"seq":2,"type":"request","command":"launch","arguments":{"program":"prog.hex","maxCycles":5000}})m",
    R"m({"seq":3,"type":"request","command":"setBreakpoints","arguments":{"source":{"path":"prog.rvn"},"breakpoints":[{"line":5},{"line":7}]}})m",
    R"m({"seq":3,"type":"request","command":"setBreakpoints","arguments":{"source":{"sourceReference":1},"breakpoints":[{"line":3}]}})m",
    R"m({"seq":4,"type":"request","command":"setFunctionBreakpoints","arguments":{"breakpoints":[{"name":"isr"},{"name":"cycle 999"}]}})m",
    R"m({"seq":5,"type":"request","command":"setInstructionBreakpoints","arguments":{"breakpoints":[{"instructionReference":"0x80","offset":1}]}})m",
    R"m({"seq":6,"type":"request","command":"configurationDone"})m",
    R"m({"seq":7,"type":"request","command":"continue","arguments":{"threadId":1}})m",
    R"m({"seq":8,"type":"request","command":"next","arguments":{"threadId":1}})m",
    R"m({"seq":9,"type":"request","command":"stepIn","arguments":{"threadId":1}})m",
    R"m({"seq":10,"type":"request","command":"stepOut","arguments":{"threadId":1}})m",
    R"m({"seq":11,"type":"request","command":"stepBack","arguments":{"threadId":1}})m",
    R"m({"seq":12,"type":"request","command":"reverseContinue","arguments":{"threadId":1}})m",
    R"m({"seq":13,"type":"request","command":"pause","arguments":{"threadId":1}})m",
    R"m({"seq":14,"type":"request","command":"stackTrace","arguments":{"threadId":1,"startFrame":0,"levels":20}})m",
    R"m({"seq":15,"type":"request","command":"scopes","arguments":{"frameId":1}})m",
    R"m({"seq":16,"type":"request","command":"variables","arguments":{"variablesReference":1}})m",
    R"m({"seq":17,"type":"request","command":"source","arguments":{"sourceReference":1}})m",
    R"m({"seq":18,"type":"request","command":"threads"})m",
    R"m({"seq":19,"type":"request","command":"restart","arguments":{}})m",
    R"m({"seq":20,"type":"request","command":"terminate"})m",
    R"m({"seq":21,"type":"request","command":"disconnect"})m",
    R"m({"seq":22,"type":"request","command":"setBreakpoints","arguments":{"source":{"path":"prog.rvn"},"breakpoints":[{"line":5,"condition":"(not Z or in 05 == 22) and count >= 03"},{"line":7,"hitCondition":"% 2","logMessage":"{count} at {cycle} {{}}"}]}})m",
    R"m({"seq":23,"type":"request","command":"setFunctionBreakpoints","arguments":{"breakpoints":[{"name":"bump","condition":"cycle > 100 or out 01 != s2","hitCondition":">= 2"}]}})m",
    R"m({"seq":24,"type":"request","command":"setInstructionBreakpoints","arguments":{"breakpoints":[{"instructionReference":"0x80","condition":"((IE)) == C"}]}})m",
    R"m({"seq":25,"type":"request","command":"setExceptionBreakpoints","arguments":{"filters":["fault","interrupt"],"filterOptions":[{"filterId":"output","condition":"01, 02"}]}})m",
    R"m({"seq":26,"type":"request","command":"exceptionInfo","arguments":{"threadId":1}})m",
    R"m({"seq":27,"type":"request","command":"dataBreakpointInfo","arguments":{"name":"s0 (count)","variablesReference":1}})m",
    R"m({"seq":28,"type":"request","command":"setDataBreakpoints","arguments":{"breakpoints":[{"dataId":"s2","condition":"s2 > 01"},{"dataId":"out 01"}]}})m",
    R"m({"seq":29,"type":"request","command":"variables","arguments":{"variablesReference":4}})m",
    R"m({"seq":30,"type":"request","command":"setVariable","arguments":{"variablesReference":1,"name":"s0 (count)","value":"7F"}})m",
    R"m({"seq":31,"type":"request","command":"setVariable","arguments":{"variablesReference":2,"name":"IE","value":"1"}})m",
    R"m({"seq":32,"type":"request","command":"evaluate","arguments":{"expression":"count > 01 or out 01 == in 05","context":"repl"}})m",
    R"m({"seq":33,"type":"request","command":"disassemble","arguments":{"memoryReference":"0x7E","offset":-4,"instructionOffset":-2,"instructionCount":300}})m",
    R"m({"seq":34,"type":"request","command":"readMemory","arguments":{"memoryReference":"0xF0","offset":3,"count":64}})m",
};

/// Where the programs are. The current folder stays: libFuzzer names its corpus relative to it.
std::string folder;

/// A message's program names ("prog.rvn") made to name the files in `folder`.
std::string with_folder(std::string line) {
  // The search resumes just past the inserted folder and the matched name, so no name gets the
  // folder twice; with a folder of 6 characters, a match at 11 resumes at 23, right after the
  // name's "prog.".
  const std::string name = "\"prog.";
  for (std::size_t at = line.find(name); at != std::string::npos;
       at = line.find(name, at + folder.size() + name.size()))
    line.insert(at + 1, folder + "/");
  return line;
}

void write(const std::filesystem::path& path, std::string_view text) {
  // Binary mode writes the bytes unchanged, so the image's \r\n line ends stay as written.
  std::ofstream(path, std::ios::binary) << text;
}

// Splits at '\n': a final newline adds no empty line, "a\n\nb" gives "a", "" and "b", and empty
// input gives no lines.
std::vector<std::string> lines_of(std::string_view input) {
  std::vector<std::string> lines;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    lines.emplace_back(input.substr(0, end));
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Uses /tmp when TMPDIR is not set.
  const char* base = std::getenv("TMPDIR");
  const auto path = std::filesystem::absolute(
      std::filesystem::path(base != nullptr ? base : "/tmp") / "dap_fuzzer");
  std::filesystem::create_directories(path);
  folder = path.string();
  write(path / "prog.rvn", kProgram);
  write(path / "prog.in", "in 05 11 22\ninterrupt 41\ninterrupt every 300\n");
  // The same program as an image, word for word.
  std::string hex;
  const char* words[] = {"0000", "8000", "5006", "2C01", "5402", "4001", "9000"};
  // One word per line, each ending in \r\n.
  for (const char* word : words)
    hex += std::string(word) + "\r\n";
  write(path / "prog.hex", hex);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t sent = 0;
  // Requests sent and responses given, by sequence number.
  std::map<std::int64_t, int> requests;
  std::map<std::int64_t, int> responses;
  // Cleared by the first raw line and never set again for this input, so one raw line lifts the
  // check for the whole exchange.
  bool owed = true;
  rovan::dap::Server server(
      [&](const rovan::dap::Json& message) {
        sent += rovan::protocol::body_text(message).size();
        // Responses are counted by the request_seq they name; events and other messages only add
        // to the byte count.
        if (message.value("type", "") == "response")
          ++responses[message["request_seq"].get<std::int64_t>()];
      },
      4096);
  rovan::protocol::MessageReader reader;
  for (const std::string& line : lines_of(input)) {
    // Once the server has ended, for instance after a disconnect, the remaining lines are not fed.
    if (server.ended())
      break;
    if (line.starts_with('!')) {
      // Bytes as they stand may swallow the frames after them: no answer is owed then.
      owed = false;
      reader.feed(line.substr(1));
    } else {
      // The folder goes in before parsing, so the body that is counted is exactly the body that is
      // framed.
      const std::string body = with_folder(line);
      const rovan::protocol::ReadBody read = rovan::protocol::read_body(body);
      // Only an intact object of type "request" with an integer seq counts as owed an answer; any
      // other request's response names 0, which is erased below.
      if (read.error == rovan::protocol::BodyError::none && read.value.is_object() &&
          read.value.value("type", rovan::dap::Json()) == "request" && read.value.contains("seq") &&
          read.value["seq"].is_number_integer())
        ++requests[read.value["seq"].get<std::int64_t>()];
      // The reader may still hold part of a frame from earlier raw bytes, so this frame can be
      // taken into that one.
      reader.feed(rovan::protocol::frame(body));
    }
    rovan::protocol::ReadBody message;
    // Takes every complete message now buffered: none after a broken frame, or several when raw
    // bytes completed earlier frames.
    while (reader.next(message))
      server.receive(message);
    // A run goes on for a few slices between messages, as it would while the client waits.
    for (int slice = 0; slice < 4 && server.busy(); ++slice)
      server.work();
  }
  // A request without a usable number is answered too, naming 0.
  responses.erase(0);
  requests.erase(0);
  // Counts must match for each seq, so a line that appears twice sends its seq twice and needs two
  // responses; an input whose last message ended the server is not checked.
  if (owed && !server.ended() && requests != responses) {
    for (const auto& [seq, count] : requests)
      std::fprintf(stderr, "request %lld sent %d times, answered %d times\n",
                   static_cast<long long>(seq), count, responses[seq]);
    std::abort();
  }
  return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
  // Seeding from libFuzzer's seed makes each mutation repeatable.
  std::minstd_rand random(seed);
  std::vector<std::string> lines = lines_of({reinterpret_cast<const char*>(data), size});
  const auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % count); };
  // An empty input can only take an insertion; otherwise one of five edits is chosen: insert a
  // known message, erase, duplicate, swap, or change the bytes of one line.
  switch (lines.empty() ? 0 : pick(5)) {
    case 0:
      // The position can be lines.size(), so a message can also go after the last line.
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(pick(lines.size() + 1)),
                   kMessages[pick(std::size(kMessages))]);
      break;
    case 1:
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(pick(lines.size())));
      break;
    case 2: {
      const std::size_t at = pick(lines.size());
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), lines[at]);
      break;
    }
    case 3:
      // Both picks can name the same line, and then nothing changes.
      std::swap(lines[pick(lines.size())], lines[pick(lines.size())]);
      break;
    default: {
      std::string& line = lines[pick(lines.size())];
      // Gives the byte mutator room to grow the line, at least 64 bytes and at least twice its
      // length; a 10-byte line gets 64.
      const std::size_t room = std::max<std::size_t>(line.size() * 2, 64);
      line.resize(room);
      // The size handed over is room / 2: that is the line's own length once it has 32 bytes or
      // more, while a shorter line is mutated with zero bytes padding it to 32. Any newline the
      // mutator writes splits the line into several when the input is read.
      line.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(line.data()),
                                   line.size() / 2 > 0 ? room / 2 : 0, room));
      break;
    }
  }
  std::string joined;
  for (const std::string& line : lines)
    joined += line + "\n";
  // An edit that outgrows the limit is dropped, and the whole input gets a plain byte mutation
  // instead.
  if (joined.size() > max_size)
    return LLVMFuzzerMutate(data, size, max_size);
  // The joined text fits in max_size, which is the room data has.
  std::copy(joined.begin(), joined.end(), data);
  return joined.size();
}
