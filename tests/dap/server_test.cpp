// The adapter in-process: the protocol's refusals, launching a source and an image, the
// breakpoints' answers, the views and the end of a run.
#include "dap/server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dis/disassemble.h"
#include "isa/instruction.h"
#include "support/scratch.h"

namespace rovan::dap {
namespace {

using testing::TempFolder;
using testing::write_file;

constexpr const char* kSource =
    "; counts to three on port 01\n"  // line 1
    "            NAMEREG s0, count\n"
    "            NAMEREG s1, check\n"
    "start:      LOAD    count, 00\n"  // line 4
    "\n"
    "loop:       ADD     count, 01\n"  // line 6
    "            OUTPUT  count, 01\n"
    "            LOAD    check, count\n"
    "            XOR     check, 03\n"
    "            JUMP    NZ, loop\n"
    "done:       JUMP    done\n";  // line 11

// Runs a Server in process. Every message it writes goes through the callback into sent_, which
// the helpers below read back.
class ServerTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so folder_ and sent_ exist before server_ takes the
  // callback. The source file is written before any test can launch it.
  ServerTest() : server_([this](const Json& message) { sent_.push_back(message); }) {
    write_file(folder_.path() / "count.rvn", kSource);
  }

  // Names a file in the scratch folder whether or not it exists, so refusals can point at missing
  // files such as gone.rvn.
  std::string path(const std::string& name) const { return (folder_.path() / name).string(); }

  /// Everything the adapter writes in answer to one body.
  std::vector<Json> send(const std::string& body) {
    // Clearing first makes sent_ hold only this body's answers, which events() reads after
    // request() returns.
    sent_.clear();
    // work() is called for as long as busy() says so. A request that starts a run therefore
    // returns with the stopped, output and exited events it led to already in sent_.
    server_.receive(protocol::read_body(body));
    while (server_.busy())
      server_.work();
    return sent_;
  }
  /// The response to a request; fails unless there is exactly one.
  Json request(const std::string& command, const Json& arguments = Json::object()) {
    // Wraps the command in a request whose seq counts up from 1 across the whole test. Events sent
    // along with the response are skipped here but stay in sent_.
    std::vector<Json> responses;
    for (const Json& message : send(Json{
             {"seq", ++seq_}, {"type", "request"}, {"command", command}, {"arguments", arguments}}
                                        .dump())) {
      if (message["type"] == "response")
        responses.push_back(message);
    }
    // A second response, or none at all, fails the test. On none, an empty Json is returned so the
    // caller's own expectations report what is missing.
    EXPECT_EQ(1u, responses.size()) << command;
    if (responses.empty())
      return Json();
    // The response must name the seq just sent and echo the command.
    EXPECT_EQ(seq_, responses[0]["request_seq"]);
    EXPECT_EQ(command, responses[0]["command"]);
    return responses[0];
  }
  /// The events of the last body sent, by name.
  std::vector<Json> events(const std::string& name) const {
    // Reads only sent_, so it sees the events of the most recent send() or request(), not those of
    // earlier ones.
    std::vector<Json> found;
    for (const Json& message : sent_) {
      if (message["type"] == "event" && message["event"] == name)
        found.push_back(message["body"]);
    }
    return found;
  }
  // The initialized event is looked for among the answers to the launch body, not the initialize
  // one, since events() sees only the last body.
  void launch(const Json& arguments) {
    request("initialize", {{"adapterID", "rovan"}});
    const Json answer = request("launch", arguments);
    ASSERT_TRUE(answer["success"]) << answer.dump();
    ASSERT_EQ(1u, events("initialized").size());
  }
  // In these tests reference 1 lists the registers, 2 the flags (C, IE, Z) and 3 the PC and cycle.
  // The body's variables array is returned as it is.
  Json variables(int reference) {
    return request("variables", {{"variablesReference", reference}})["body"]["variables"];
  }
  // A missing name gives "(none)", so the comparison fails showing a readable value.
  std::string variable(int reference, const std::string& name) {
    for (const Json& v : variables(reference)) {
      if (v["name"] == name)
        return v["value"];
    }
    return "(none)";
  }

  // Holds count.rvn and any other file a test writes, for the fixture's lifetime.
  TempFolder folder_;
  std::vector<Json> sent_;
  // Declared after sent_, which its callback pushes into.
  Server server_;
  // Incremented before each request, so the first request carries seq 1.
  int seq_ = 0;
};

TEST_F(ServerTest, EveryRefusalIsAnErrorResponseAndTheAdapterGoesOn) {
  struct Case {
    const char* when;
    std::string command;
    Json arguments;
    const char* message;
  };
  // threads is answered without a failure even before initialize, unlike launch just below.
  EXPECT_FALSE(request("threads")["success"] == false);
  const Json before = request("launch", {{"program", path("count.rvn")}});
  // A launch before initialize is refused with exactly this message.
  EXPECT_EQ("the first request must be 'initialize'", before["message"]);
  request("initialize");
  // Each message is matched as a substring, so a refusal only has to name the argument or file it
  // is about.
  const Case cases[] = {
      {"before launch", "stackTrace", {{"threadId", 1}}, "no program is running"},
      {"before launch", "continue", Json::object(), "no program is running"},
      {"no program", "launch", Json::object(), "arguments.program"},
      {"a number for a path", "launch", {{"program", 3}}, "arguments.program"},
      {"a negative limit",
       "launch",
       {{"program", path("count.rvn")}, {"maxCycles", -1}},
       "maxCycles"},
      {"too deep a stack",
       "launch",
       {{"program", path("count.rvn")}, {"stackDepth", 256}},
       "stackDepth"},
      {"not a program", "launch", {{"program", path("count.txt")}}, "not a source"},
      {"a missing file", "launch", {{"program", path("gone.rvn")}}, "gone.rvn"},
      {"a missing input file",
       "launch",
       {{"program", path("count.rvn")}, {"input", path("gone.in")}},
       "gone.in"},
  };
  // All cases go to the same adapter after one initialize, so each refused launch must leave it
  // ready for the next.
  for (const Case& c : cases) {
    const Json answer = request(c.command, c.arguments);
    EXPECT_FALSE(answer["success"]) << c.when;
    EXPECT_NE(std::string::npos, answer.value("message", "").find(c.message))
        << c.when << ": " << answer.dump();
  }
  // Not JSON, not a request, a request without its parts: told in the console, or refused.
  EXPECT_EQ(1u, send("{").size());
  // Text that is not JSON is told as one output event, not as a response.
  EXPECT_EQ("output", sent_[0]["event"]);
  // A response sent to the adapter gets no message back at all.
  EXPECT_EQ(0u, send(R"({"type":"response","seq":1,"request_seq":1,"success":true})").size());
  // A JSON array is also answered with a single message.
  EXPECT_EQ(1u, send("[1,2]").size());
  // A request with type and seq but no command still gets one failure response.
  const std::vector<Json> no_command = send(R"({"type":"request","seq":4})");
  ASSERT_EQ(1u, no_command.size());
  EXPECT_FALSE(no_command[0]["success"]);
  // And a launch still works after all of them.
  const Json answer = request("launch", {{"program", path("count.rvn")}});
  EXPECT_TRUE(answer["success"]) << answer.dump();
  // After launch, moves are refused until configurationDone.
  EXPECT_EQ("'next' before 'configurationDone'", request("next")["message"]);
  EXPECT_EQ("unknown request 'fly'", request("fly")["message"]);
  // A second launch in the same session is refused.
  EXPECT_EQ("a program is launched already",
            request("launch", {{"program", path("count.rvn")}})["message"]);
}

TEST_F(ServerTest, ASourceWithErrorsEndsTheLaunchWithTheAssemblersReports) {
  write_file(folder_.path() / "bad.rvn", "start: LOAD s0, 00\n       FLY s0\n");
  request("initialize");
  const Json answer = request("launch", {{"program", path("bad.rvn")}});
  EXPECT_FALSE(answer["success"]);
  const std::string message = answer["message"];
  // The message begins with the full path, then the line and column, in the assembler's own form.
  EXPECT_EQ(0u, message.find(path("bad.rvn") + ":2:8: error: ")) << message;
  // A failed launch ends with one terminated event. The same report, with a newline added, goes to
  // the console as the only output event.
  EXPECT_EQ(1u, events("terminated").size());
  ASSERT_EQ(1u, events("output").size());
  EXPECT_EQ(message + "\n", events("output")[0]["output"]);
}

TEST_F(ServerTest, BreakpointsMoveToTheNextInstructionAndTheRunEndsAsRovanSimEnds) {
  launch({{"program", path("count.rvn")}});
  const Json lines =
      request("setBreakpoints", {{"source", {{"path", path("count.rvn")}}},
                                 {"breakpoints", {{{"line", 2}}, {{"line", 5}}, {{"line", 40}}}}});
  const Json& placed = lines["body"]["breakpoints"];
  ASSERT_EQ(3u, placed.size());
  EXPECT_EQ(4, placed[0]["line"]);  // NAMEREG places no word: LOAD is the first that does
  EXPECT_EQ(6, placed[1]["line"]);
  EXPECT_TRUE(placed[1]["verified"]);
  EXPECT_FALSE(placed[2]["verified"]);
  // A source other than the launched one has no placed words, so its breakpoint is unverified.
  const Json elsewhere = request("setBreakpoints", {{"source", {{"path", path("other.rvn")}}},
                                                    {"breakpoints", {{{"line", 4}}}}});
  EXPECT_FALSE(elsewhere["body"]["breakpoints"][0]["verified"]);
  // Function names are labels. "cycle N" is accepted too, and stops at the first boundary at or
  // after that cycle (10 here, below). An unknown name is not verified.
  const Json functions = request(
      "setFunctionBreakpoints",
      {{"breakpoints", {{{"name", "done"}}, {{"name", "nowhere"}}, {{"name", "cycle 9"}}}}});
  EXPECT_EQ(11, functions["body"]["breakpoints"][0]["line"]);
  EXPECT_FALSE(functions["body"]["breakpoints"][1]["verified"]);
  EXPECT_TRUE(functions["body"]["breakpoints"][2]["verified"]);

  // A breakpoint on the first instruction holds at the start.
  request("configurationDone");
  ASSERT_EQ(1u, events("stopped").size());
  EXPECT_EQ("breakpoint", events("stopped")[0]["reason"]);
  EXPECT_EQ("00", variable(3, "PC"));
  request("continue");
  EXPECT_EQ("breakpoint", events("stopped")[0]["reason"]);
  EXPECT_EQ("01", variable(3, "PC"));
  EXPECT_EQ("2", variable(3, "cycle"));
  // A register named by NAMEREG is listed with its name in brackets; s2 has no name, so it is
  // listed bare.
  EXPECT_EQ("00", variable(1, "s0 (count)"));
  EXPECT_EQ("00", variable(1, "s2"));
  // An empty list clears this source's line breakpoints and leaves the function ones.
  request("setBreakpoints",
          {{"source", {{"path", path("count.rvn")}}}, {"breakpoints", Json::array()}});
  request("continue");
  // With no line breakpoints, "cycle 9" stops at boundary 10: LOAD, ADD, OUTPUT, LOAD and XOR at
  // two cycles each. The first pass's OUTPUT at cycle 4 was told on the way, as cycle, port and
  // value.
  EXPECT_EQ("function breakpoint", events("stopped")[0]["reason"]);
  ASSERT_EQ(1u, events("output").size());
  EXPECT_EQ("4 01 01\n", events("output")[0]["output"]);
  EXPECT_EQ("10", variable(3, "cycle"));
  // The breakpoint on `done` is where the program halts: the run ends there.
  request("continue");
  // The two-cycle LOAD plus three ten-cycle passes reach done at cycle 32, where the halt is
  // reported with count 03 and check 00.
  const std::string stop_line =
      "stop: halted at cycle 32: PC 06 Z 1 C 0 IE 0 stack 0 regs 03 00 00 00 00 00 00 00 00 00 "
      "00 00 00 00 00 00";
  ASSERT_EQ(2u, events("output").size());
  // The outputs of passes two and three come in one event, before the stop line.
  EXPECT_EQ("14 01 02\n24 01 03\n", events("output")[0]["output"]);
  EXPECT_EQ(stop_line + "\n", events("output")[1]["output"]);
  ASSERT_EQ(1u, events("exited").size());
  // A halt exits with status 0.
  EXPECT_EQ(0, events("exited")[0]["exitCode"]);
  // The stopped event's description is the stop line without its newline.
  EXPECT_EQ(stop_line, events("stopped")[0]["description"]);
  // The end can be gone back over; the views still answer, and disconnect ends the adapter.
  request("stepBack");
  EXPECT_EQ("step", events("stopped")[0]["reason"]);
  EXPECT_EQ("30", variable(3, "cycle"));
  // Going back stops at the cycle-9 breakpoint at boundary 10 again. None of the outputs passed
  // over are told.
  request("reverseContinue");
  EXPECT_EQ("function breakpoint", events("stopped")[0]["reason"]);
  EXPECT_TRUE(events("output").empty());
  EXPECT_EQ("10", variable(3, "cycle"));
  // No breakpoint lies before cycle 10 now, so going back ends at the start with reason entry.
  request("reverseContinue");
  EXPECT_EQ("entry", events("stopped")[0]["reason"]);
  EXPECT_EQ("0", variable(3, "cycle"));
  EXPECT_TRUE(request("disconnect")["success"]);
  EXPECT_TRUE(server_.ended());
}

TEST_F(ServerTest, ConditionsHitCountsAndLogPointsOfEveryBreakpointKind) {
  launch({{"program", path("count.rvn")}});
  // An initialize sent again after launch is still answered, with the capabilities in its body.
  const Json capabilities = request("initialize")["body"];
  for (const char* capability :
       {"supportsConditionalBreakpoints", "supportsHitConditionalBreakpoints", "supportsLogPoints"})
    EXPECT_TRUE(capabilities[capability]) << capability;
  const Json lines = request(
      "setBreakpoints", {{"source", {{"path", path("count.rvn")}}},
                         {"breakpoints",
                          {{{"line", 7}, {"logMessage", "count {count}, check {check} at {cycle}"}},
                           {{"line", 8}, {"condition", "count == 2"}},
                           {{"line", 9}, {"hitCondition", "twice"}},
                           {{"line", 10}, {"logMessage", "{count"}}}}});
  const Json& placed = lines["body"]["breakpoints"];
  EXPECT_TRUE(placed[0]["verified"]);
  EXPECT_FALSE(placed[1]["verified"]);
  EXPECT_EQ(
      "condition: unknown name or number '2' (a value is two hexadecimal digits) at column 10",
      placed[1]["message"]);
  EXPECT_EQ(0u, placed[2]["message"].get<std::string>().find("hit count: "));
  EXPECT_EQ("log message: a '{' without its '}' in the log message", placed[3]["message"]);
  // Stops at loop only where count is 02. The stop below comes on the third pass, count's first
  // time at 02, so this hit count goes by the passes where the condition holds.
  const Json functions = request(
      "setFunctionBreakpoints",
      {{"breakpoints", {{{"name", "loop"}, {"condition", "count == 02"}, {"hitCondition", "1"}}}}});
  EXPECT_TRUE(functions["body"]["breakpoints"][0]["verified"]);
  // XOR sits at address 04, after LOAD 00, ADD 01, OUTPUT 02 and LOAD 03. "== 3" stops on its
  // third pass.
  const Json instructions =
      request("setInstructionBreakpoints",
              {{"breakpoints", {{{"instructionReference", "0x04"}, {"hitCondition", "== 3"}}}}});
  EXPECT_TRUE(instructions["body"]["breakpoints"][0]["verified"]);
  request("configurationDone");
  // The loop's label with count 02: the third pass, at cycle 22.
  EXPECT_EQ("function breakpoint", events("stopped")[0]["reason"]);
  ASSERT_EQ(1u, events("output").size());
  // Each log line comes before the output of the OUTPUT it sits on, both stamped with the boundary
  // before that instruction, 4 and then 14.
  EXPECT_EQ("count 01, check 00 at 4\n4 01 01\ncount 02, check 02 at 14\n14 01 02\n",
            events("output")[0]["output"].get<std::string>());
  // loop is reached at cycles 2, 12 and 22; count is 02 only at 22.
  EXPECT_EQ("22", variable(3, "cycle"));
  // The third pass of XOR, a hit count that log points and conditions do not change.
  request("continue");
  EXPECT_EQ("instruction breakpoint", events("stopped")[0]["reason"]);
  // XOR runs at cycles 8, 18 and 28, each pass ten cycles after the last.
  EXPECT_EQ("28", variable(3, "cycle"));
}

TEST_F(ServerTest, FiltersAndDataBreakpointsSayWhatTheyCannotWatch) {
  // The constant leds names port 01. The RETURN runs with no CALL before it, and the run ends with
  // exit status 1, as checked below.
  write_file(folder_.path() / "fault.rvn",
             "            CONSTANT leds, 01\nstart:      LOAD s0, 07\n            RETURN\n");
  launch({{"program", path("fault.rvn")}});
  // The answers come in order: one per filter name, then one per filter option, five in all.
  // "leds, 7F" takes a constant for the port, 100 is no port, and an output option with no
  // condition is not verified.
  const Json filters =
      request("setExceptionBreakpoints", {{"filters", {"interrupt", "nothing"}},
                                          {"filterOptions",
                                           {{{"filterId", "output"}, {"condition", "leds, 7F"}},
                                            {{"filterId", "output"}, {"condition", "leds, 100"}},
                                            {{"filterId", "output"}}}}})["body"]["breakpoints"];
  ASSERT_EQ(5u, filters.size());
  EXPECT_TRUE(filters[0]["verified"]);
  EXPECT_EQ("no exception filter 'nothing' (fault, interrupt, output)", filters[1]["message"]);
  EXPECT_TRUE(filters[2]["verified"]);
  EXPECT_EQ(0u, filters[3]["message"].get<std::string>().find("'100' is not a port"));
  EXPECT_FALSE(filters[4]["verified"]);
  // A data id is a register or "out" with a port. Only writes are watched, hit counts are refused
  // and a condition must parse; "out 7F" is accepted.
  const Json data =
      request("setDataBreakpoints", {{"breakpoints",
                                      {{{"dataId", "sG"}},
                                       {{"dataId", "s1"}, {"accessType", "readWrite"}},
                                       {{"dataId", "out leds"}, {"hitCondition", "3"}},
                                       {{"dataId", "s1"}, {"condition", "s1 =="}},
                                       {{"dataId", "out 7F"}}}}})["body"]["breakpoints"];
  ASSERT_EQ(5u, data.size());
  EXPECT_EQ("'sG' is no register or output port", data[0]["message"]);
  EXPECT_EQ("only writes are watched", data[1]["message"]);
  EXPECT_EQ("a data breakpoint takes a condition, not a hit count", data[2]["message"]);
  EXPECT_EQ(0u, data[3]["message"].get<std::string>().find("condition: "));
  EXPECT_TRUE(data[4]["verified"]);
  // Without the fault filter, a fault is the run's end like a halt; the exit status stays 1.
  request("configurationDone");
  EXPECT_EQ("end", events("stopped")[0]["reason"]);
  EXPECT_EQ(1, events("exited")[0]["exitCode"]);
  // exceptionInfo answers even though no filter stopped the run; its break mode is never.
  EXPECT_EQ("never", request("exceptionInfo")["body"]["breakMode"]);
}

TEST_F(ServerTest, SetVariableAndEvaluateSayWhatTheyCannotDo) {
  launch({{"program", path("count.rvn")}, {"stopOnEntry", true}});
  request("configurationDone");
  request("next");  // LOAD count, 00: the ADD is next
  struct Case {
    int reference;
    const char* name;
    const char* value;
    const char* message;  // empty: accepted, the value shown
  };
  // The cases run in order against the same state. s1 is set to FF first, so naming check sets
  // count to FF as well.
  const Case cases[] = {
      {1, "s1", "FF", ""},
      {1, "s0 (count)", "check", ""},  // another register's value, by its name
      {2, "C", "1", ""},
      {2, "IE", "s1", "'s1' does not fit IE (0 or 1)"},
      {1, "s2", "1FF",
       "'1FF': unknown name or number '1FF' (a value is two hexadecimal digits) at "
       "column 1"},
      {3, "PC", "05", "only the registers and the flags can be changed, not 'PC'"},
  };
  for (const Case& c : cases) {
    const Json answer = request(
        "setVariable", {{"variablesReference", c.reference}, {"name", c.name}, {"value", c.value}});
    // An empty message marks a case that must succeed.
    if (*c.message == '\0')
      EXPECT_TRUE(answer["success"]) << c.name << ": " << answer.dump();
    else
      EXPECT_EQ(c.message, answer["message"]) << c.name;
  }
  // count took s1's value through the name check.
  EXPECT_EQ("FF", variable(1, "s0 (count)"));
  EXPECT_EQ("1", variable(2, "C"));
  // count and s1 both hold FF and C is 1, so the expression gives 1.
  EXPECT_EQ("1", request("evaluate", {{"expression", "count == s1 and C"}})["body"]["result"]);
  EXPECT_EQ("an empty expression", request("evaluate", {{"expression", " "}})["message"]);
  // The run goes on from the changed state: count FF + 1 sets Z and C.
  request("next");
  EXPECT_EQ("00", variable(1, "s0 (count)"));
  EXPECT_EQ("1", variable(2, "Z"));
}

TEST_F(ServerTest, AnImageIsShownAsItsDisassembly) {
  // The image of the counting loop, word for word.
  std::string hex;
  const std::uint16_t words[] = {0x0000, 0x4001, 0x2C01, 0x5003, 0x5701, 0x5405};
  for (const std::uint16_t word : words)
    hex += isa::hex_word(word) + "\r\n";
  write_file(folder_.path() / "count.hex", hex);
  launch({{"program", path("count.hex")}, {"stopOnEntry", true}});
  // An image has no source file; its disassembly is served as source reference 1, and line
  // breakpoints are set against that reference.
  const Json placed = request(
      "setBreakpoints", {{"source", {{"sourceReference", 1}}}, {"breakpoints", {{{"line", 1}}}}});
  ASSERT_TRUE(placed["body"]["breakpoints"][0]["verified"]) << placed.dump();
  request("configurationDone");
  EXPECT_EQ("entry", events("stopped")[0]["reason"]);
  const Json source = request("source", {{"sourceReference", 1}});
  // Words not listed stay zero, as the value-initialised array starts out.
  image::Words image{};
  std::copy(std::begin(words), std::end(words), image.begin());
  // The served content is the disassembler's text for the same words, with no names, under the
  // image's path.
  EXPECT_EQ(dis::disassemble(image, {}, path("count.hex")).source, source["body"]["content"]);
  const Json frames = request("stackTrace", {{"threadId", 1}})["body"]["stackFrames"];
  // The top frame points into the same disassembly reference.
  EXPECT_EQ(1, frames[0]["source"]["sourceReference"]);
  request("continue");
  // Continue stops on the line-1 breakpoint.
  EXPECT_EQ("breakpoint", events("stopped")[0]["reason"]);
}

}  // namespace
}  // namespace rovan::dap
