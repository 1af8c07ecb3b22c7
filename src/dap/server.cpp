/*
 * Serves a debug client over the Debug Adapter Protocol: receive checks each decoded message,
 * request dispatches it by command, and every response and event goes out through send_ numbered
 * by one rising seq_. Requests must come in order: initialize first, then launch, which loads the
 * firmware and builds a Session, then configurationDone, which begins the run; most other commands
 * need a session not yet terminated. Breakpoint requests are kept as given and placed again by the
 * place_* methods each time load builds a session, so a restart keeps them. A run moves in slices:
 * start sets the session moving, work advances it one slice_ at a time, and stopped reports each
 * Outcome as a stopped event, after flushing the program output buffered in outputs_.
 */
#include "dap/server.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "image/read_file.h"
#include "isa/instruction.h"
#include "isa/machine.h"
#include "isa/text.h"
#include "sim/report.h"
#include "sim/stimulus.h"

namespace rovan::dap {

namespace {

using protocol::Type;

// The only thread, id 1, answered by threads and named in each stopped event.
constexpr int kThread = 1;
// The sourceReference of an image's disassembly text; source and set_breakpoints match against it.
constexpr std::int64_t kImageReference = 1;
// The variablesReference numbers of the four scopes; they start at 1 because in the protocol 0
// means a value with no children.
enum Scope : int { kRegisters = 1, kFlags, kMachine, kPorts };
/// Half the counter's range, as rovan-sim allows, so that no sum of cycles can overflow.
constexpr std::uint64_t kLargestLimit = UINT64_MAX / 2;

/// A request the adapter refuses, with the message the client shows.
struct Refusal {
  std::string text;
};

// Compares resolved paths, so a relative and an absolute path to the same file match; if the first
// cannot be resolved the texts are compared as given, and an error on the second counts as
// different.
bool same_file(const std::string& a, const std::string& b) {
  std::error_code error;
  const auto left = std::filesystem::weakly_canonical(a, error);
  if (error)
    return a == b;
  const auto right = std::filesystem::weakly_canonical(b, error);
  return !error && left == right;
}

// The protocol's stop reason for an Outcome; an end is "end" when the machine halted or reached
// its cycle limit or faults are not watched, and "exception" otherwise, so a watched fault shows
// as one.
const char* reason_name(Reason reason, const sim::Stop& stop, bool faults) {
  switch (reason) {
    case Reason::data:
      return "data breakpoint";
    case Reason::interrupt:
    case Reason::output:
      return "exception";
    case Reason::step:
      return "step";
    case Reason::breakpoint:
      return "breakpoint";
    case Reason::label:
    case Reason::cycle:
      return "function breakpoint";
    case Reason::instruction:
      return "instruction breakpoint";
    case Reason::pause:
      return "pause";
    case Reason::entry:
      return "entry";
    case Reason::end:
      break;
  }
  return stop.reason == sim::StopReason::halted || stop.reason == sim::StopReason::cycle_limit ||
                 !faults
             ? "end"
             : "exception";
}

/// The exception filters the client may set.
Json exception_filters() {
  // Offered in the initialize response; only output takes a condition, the port list that
  // place_exception_breakpoints reads.
  return Json::array(
      {{{"filter", "fault"},
        {"label", "Faults"},
        {"description", "Stop where the machine faults (the stops rovan-sim ends with status 1)"},
        {"default", true}},
       {{"filter", "interrupt"},
        {"label", "Interrupt entries"},
        {"description", "Stop at every interrupt entry"},
        {"default", false}},
       {{"filter", "output"},
        {"label", "OUTPUT to a port"},
        {"description", "Stop after each OUTPUT to the ports named in the condition"},
        {"default", false},
        {"supportsCondition", true},
        {"conditionDescription",
         "the ports, each two hexadecimal digits or a CONSTANT name, separated by commas"}}});
}

// Halting and reaching the cycle limit end with 0; any other stop is 1.
int exit_status(const sim::Stop& stop) {
  return stop.reason == sim::StopReason::halted || stop.reason == sim::StopReason::cycle_limit ? 0
                                                                                               : 1;
}

// variablesReference 0: a leaf the client cannot expand.
Json variable(const std::string& name, const std::string& value) {
  return {{"name", name}, {"value", value}, {"variablesReference", 0}};
}

std::string flag_text(bool set) {
  return set ? "1" : "0";
}

/// "cycle N": N in decimal.
std::optional<std::uint64_t> cycle_of(const std::string& name) {
  constexpr std::string_view kPrefix = "cycle ";
  // More than 20 digits after "cycle " is refused at once; the loop then refuses any value above
  // kLargestLimit.
  if (!name.starts_with(kPrefix) || name.size() == kPrefix.size() || name.size() > 26)
    return std::nullopt;
  std::uint64_t cycle = 0;
  for (const char c : name.substr(kPrefix.size())) {
    // Checked before multiplying: a cycle up to (kLargestLimit - 9) / 10 times 10 plus 9 is still
    // within kLargestLimit, so the sum never exceeds it.
    if (c < '0' || c > '9' || cycle > (kLargestLimit - 9) / 10)
      return std::nullopt;
    cycle = cycle * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return cycle;
}

/// "0x1F", "31" and the like, with the offset added; the address it names, if it is one.
std::optional<std::uint8_t> address_of(const std::string& reference, std::int64_t offset) {
  std::size_t used = 0;
  unsigned long long value = 0;
  try {
    // Base 0 lets stoull read "0x1F" as hex, "31" as decimal and "037" as octal.
    value = std::stoull(reference, &used, 0);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // The whole text must be the number, within one byte, and the offset within 256 either way so
  // the sum fits; "0x1F" with offset 2 gives 21 hex, and with offset -40 gives -9, which is
  // refused.
  if (used != reference.size() || value > 0xFF || offset < -256 || offset > 256)
    return std::nullopt;
  const std::int64_t address = static_cast<std::int64_t>(value) + offset;
  if (address < 0 || address > 0xFF)
    return std::nullopt;
  return static_cast<std::uint8_t>(address);
}

/// A breakpoint's condition, hit count and log message, read at the line its names stand at.
/// Throws ExpressionError, its message naming which of them is wrong.
Guarded guard_of(const Json& breakpoint, std::uint8_t address, const Firmware& firmware,
                 std::size_t line) {
  Guarded guarded;
  guarded.address = address;
  // An absent or empty member counts as not given, so an empty condition sets no condition.
  const auto text = [&](const char* name) -> std::optional<std::string> {
    const Json* member =
        protocol::optional_member(breakpoint, "arguments.breakpoints", name, Type::string);
    if (member == nullptr || member->get_ref<const std::string&>().empty())
      return std::nullopt;
    return member->get<std::string>();
  };
  // Each part is wrapped on its own so the message names which one failed; the first failure ends
  // the call with no Guarded.
  try {
    if (const auto condition = text("condition"))
      guarded.condition = Expression::compile(*condition, firmware, line);
  } catch (const ExpressionError& error) {
    throw ExpressionError{"condition: " + error.message};
  }
  try {
    if (const auto hit = text("hitCondition"))
      guarded.hit = HitCondition::parse(*hit);
  } catch (const ExpressionError& error) {
    throw ExpressionError{"hit count: " + error.message};
  }
  try {
    if (const auto log = text("logMessage"))
      guarded.log = LogMessage::parse(*log, firmware, line);
  } catch (const ExpressionError& error) {
    throw ExpressionError{"log message: " + error.message};
  }
  return guarded;
}

/// The base64 text of `bytes`.
std::string base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes form a 24-bit group, a missing byte counting as 0: the bytes 12 34 (hex) make
    // 123400, which gives "EjQ=".
    const unsigned group = static_cast<unsigned>(bytes[i]) << 16 |
                           (i + 1 < bytes.size() ? static_cast<unsigned>(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0u);
    text += kDigits[group >> 18 & 63];
    text += kDigits[group >> 12 & 63];
    // One byte short pads with one "=", two bytes short with two.
    text += i + 1 < bytes.size() ? kDigits[group >> 6 & 63] : '=';
    text += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
  }
  return text;
}

/// A whole-number member, or 0 when it is absent.
std::int64_t integer_or_0(const Json& arguments, const char* name) {
  const Json* given = protocol::optional_member(arguments, "arguments", name, Type::integer);
  return given != nullptr ? given->get<std::int64_t>() : 0;
}

/// The word address a memory reference names ("0x1F", "31").
std::int64_t memory_reference(const Json& arguments) {
  const std::string& reference = protocol::string_member(arguments, "arguments", "memoryReference");
  // Offset 0: the reference itself must be a word address, 00 to FF.
  const std::optional<std::uint8_t> address = address_of(reference, 0);
  if (!address)
    throw Refusal{"not an address of program memory (00 to FF): '" + reference + "'"};
  return *address;
}

/// Instructions and bytes one request may ask for: far more than the memory holds.
constexpr std::int64_t kMostAsked = 1 << 16;

}  // namespace

Server::Server(std::function<void(const Json&)> send, std::uint64_t slice)
    : send_(std::move(send)), slice_(slice) {}

Server::~Server() = default;

// Busy only while a session exists and is moving.
bool Server::busy() const {
  return session_ && session_->moving();
}

void Server::event(const std::string& name, Json body) {
  // Events and responses share seq_, so every message sent gets the next number.
  send_({{"seq", seq_++}, {"type", "event"}, {"event", name}, {"body", std::move(body)}});
}

namespace {

/// The command a response names: the request's, or "" when it had none that is a string.
Json command_of(const Json& request) {
  const auto command = request.find("command");
  return command != request.end() && command->is_string() ? *command : Json("");
}

/// The sequence number a response names: the request's, or 0 when it had none that is a number.
Json request_seq(const Json& request) {
  const auto seq = request.find("seq");
  return seq != request.end() && seq->is_number_integer() ? *seq : Json(0);
}

}  // namespace

void Server::respond(const Json& request, Json body) {
  send_({{"seq", seq_++},
         {"type", "response"},
         {"request_seq", request_seq(request)},
         {"success", true},
         {"command", command_of(request)},
         {"body", std::move(body)}});
}

// The text goes both in message and as the error's format with showUser set, so the client shows
// it to the user.
void Server::refuse(const Json& request, const std::string& text) {
  send_({{"seq", seq_++},
         {"type", "response"},
         {"request_seq", request_seq(request)},
         {"success", false},
         {"command", command_of(request)},
         {"message", text},
         {"body", {{"error", {{"id", 1}, {"format", text}, {"showUser", true}}}}}});
}

void Server::console(const std::string& text, const std::string& category) {
  event("output", {{"category", category}, {"output", text}});
}

// The buffered program output goes out as one stdout event, called before each stop report so the
// output comes before it.
void Server::flush_outputs() {
  if (outputs_.empty())
    return;
  console(outputs_, "stdout");
  outputs_.clear();
}

void Server::receive(const protocol::ReadBody& message) {
  // A message that could not be read is noted on the console; there is no request to answer.
  if (message.error != protocol::BodyError::none) {
    console("rovan-dap: a message was refused: " + message.reason + "\n", "stderr");
    return;
  }
  const Json& value = message.value;
  // A message with a type that is not a request, a response or event, is dropped silently; one
  // without a type is also noted on the console.
  if (!value.is_object() || value.value("type", Json()) != "request") {
    // Responses to requests the adapter never makes, and events, need no answer.
    if (!value.is_object() || !value.contains("type"))
      console("rovan-dap: a message was refused: not a request, response or event\n", "stderr");
    return;
  }
  try {
    // seq and command are checked here, so request and the handlers can read them without checks.
    if (!value.contains("seq") || !value["seq"].is_number_integer())
      throw Refusal{"a request needs its 'seq', a whole number"};
    if (!value.contains("command") || !value["command"].is_string())
      throw Refusal{"a request needs its 'command', a string"};
    request(value);
  } catch (const Refusal& refusal) {
    // Refusals and type errors carry their own text; any other exception is prefixed so the client
    // sees the request failed.
    refuse(value, refusal.text);
  } catch (const protocol::TypeError& error) {
    refuse(value, error.what());
  } catch (const std::exception& error) {
    refuse(value, std::string("the request failed: ") + error.what());
  }
}

void Server::request(const Json& message) {
  const std::string& command = message["command"].get_ref<const std::string&>();
  static const Json kNoArguments = Json::object();
  // Absent arguments read as an empty object, so every handler's optional members are simply
  // absent.
  const Json* given = protocol::optional_member(message, "", "arguments", Type::object);
  const Json& arguments = given != nullptr ? *given : kNoArguments;

  // initialize, disconnect and threads are answered before the initialized check, in any state.
  if (command == "initialize") {
    if (const Json* from_1 =
            protocol::optional_member(arguments, "arguments", "linesStartAt1", Type::boolean))
      lines_from_1_ = from_1->get<bool>();
    initialized_ = true;
    respond(message, {{"supportsConfigurationDoneRequest", true},
                      {"supportsFunctionBreakpoints", true},
                      {"supportsInstructionBreakpoints", true},
                      {"supportsStepBack", true},
                      {"supportsRestartRequest", true},
                      {"supportsTerminateRequest", true},
                      {"supportsSteppingGranularity", false},
                      {"supportsConditionalBreakpoints", true},
                      {"supportsHitConditionalBreakpoints", true},
                      {"supportsLogPoints", true},
                      {"supportsEvaluateForHovers", true},
                      {"exceptionBreakpointFilters", exception_filters()},
                      {"supportsExceptionFilterOptions", true},
                      {"supportsExceptionInfoRequest", true},
                      {"supportsDataBreakpoints", true},
                      {"supportsSetVariable", true},
                      {"supportsDisassembleRequest", true},
                      {"supportsReadMemoryRequest", true}});
    return;
  }
  if (command == "disconnect") {
    respond(message);
    ended_ = true;
    return;
  }
  if (command == "threads") {
    respond(message, {{"threads", Json::array({{{"id", kThread}, {"name", "ROVAN"}}})}});
    return;
  }
  if (!initialized_)
    throw Refusal{"the first request must be 'initialize'"};
  if (command == "launch") {
    // One launch per adapter; restart reloads in its place.
    if (launch_)
      throw Refusal{"a program is launched already"};
    launch(message, arguments);
    return;
  }
  if (command == "configurationDone") {
    respond(message);
    // Only the first configurationDone with a session begins the run; later ones are answered and
    // change nothing.
    if (session_ && !configured_) {
      configured_ = true;
      begin();
    }
    return;
  }
  // Every command below needs a session; once terminated_ is set, each of them is refused.
  if (!session_ || terminated_)
    throw Refusal{"no program is running: '" + command + "' needs a launched program"};
  if (command == "setBreakpoints")
    return set_breakpoints(message, arguments);
  if (command == "setFunctionBreakpoints")
    return set_function_breakpoints(message, arguments);
  if (command == "setInstructionBreakpoints")
    return set_instruction_breakpoints(message, arguments);
  if (command == "stackTrace")
    return stack_trace(message, arguments);
  if (command == "scopes") {
    // Four fixed scopes, whose references variables switches on.
    respond(message,
            {{"scopes",
              {{{"name", "Registers"},
                {"presentationHint", "registers"},
                {"variablesReference", kRegisters},
                {"expensive", false}},
               {{"name", "Flags"}, {"variablesReference", kFlags}, {"expensive", false}},
               {{"name", "Machine"}, {"variablesReference", kMachine}, {"expensive", false}},
               {{"name", "Ports"}, {"variablesReference", kPorts}, {"expensive", false}}}}});
    return;
  }
  if (command == "variables")
    return variables(message, arguments);
  if (command == "disassemble")
    return disassemble(message, arguments);
  if (command == "readMemory")
    return read_memory(message, arguments);
  if (command == "setVariable")
    return set_variable(message, arguments);
  if (command == "evaluate")
    return evaluate(message, arguments);
  if (command == "setExceptionBreakpoints")
    return set_exception_breakpoints(message, arguments);
  if (command == "exceptionInfo")
    return exception_info(message);
  if (command == "dataBreakpointInfo")
    return data_breakpoint_info(message, arguments);
  if (command == "setDataBreakpoints")
    return set_data_breakpoints(message, arguments);
  if (command == "source")
    return source(message, arguments);
  if (command == "terminate") {
    respond(message);
    flush_outputs();
    // The session is kept, but terminated_ blocks every later command that needs it.
    terminated_ = true;
    event("terminated");
    return;
  }
  if (command == "restart") {
    // The launch configuration may have been edited since.
    if (const Json* again =
            protocol::optional_member(arguments, "arguments", "arguments", Type::object))
      launch_ = launch_of(*again);
    // A failed reload is reported and ends the debug session with terminated; a good one begins
    // again, the breakpoints already placed anew by load.
    if (const std::optional<std::string> error = load(*launch_)) {
      console(*error + "\n", "stderr");
      refuse(message, *error);
      terminated_ = true;
      event("terminated");
      return;
    }
    respond(message);
    begin();
    return;
  }
  if (command == "pause") {
    // Answered first; a running program's stop follows as its own event, and a pause while stopped
    // only answers.
    respond(message);
    if (busy())
      stopped(session_->pause());
    return;
  }
  const bool moves = command == "continue" || command == "next" || command == "stepIn" ||
                     command == "stepOut" || command == "stepBack" || command == "reverseContinue";
  if (!moves)
    throw Refusal{"unknown request '" + command + "'"};
  // Moving before configurationDone is refused so that every breakpoint is set before the program
  // runs.
  if (!configured_)
    throw Refusal{"'" + command + "' before 'configurationDone'"};
  if (busy())
    throw Refusal{"the program is running: pause it first"};
  // Forward moves answer, then set the session moving; a continue runs on in work's slices, while
  // a step gets its first slice at once.
  if (command == "continue" || command == "next" || command == "stepIn" || command == "stepOut") {
    respond(message, command == "continue" ? Json{{"allThreadsContinued", true}} : Json::object());
    session_->start(command == "continue" ? Move::run
                    : command == "next"   ? Move::next
                    : command == "stepIn" ? Move::step_in
                                          : Move::step_out);
    if (command != "continue")
      work();  // a step ends at once, or runs on in slices like a continue
    return;
  }
  // Backward moves end at once, so the response is followed straight by the stop.
  respond(message);
  stopped(command == "stepBack" ? session_->step_back() : session_->reverse_continue());
}

void Server::launch(const Json& request, const Json& arguments) {
  Launch launch = launch_of(arguments);
  // A failed load sends terminated and leaves launch_ empty, so a later launch may try again.
  if (const std::optional<std::string> error = load(launch)) {
    console(*error + "\n", "stderr");
    refuse(request, *error);
    event("terminated");
    return;
  }
  launch_ = std::move(launch);
  respond(request);
  // Tells the client it may now send its breakpoints and configurationDone.
  event("initialized");
}

Server::Launch Server::launch_of(const Json& arguments) {
  Launch launch;
  launch.program = protocol::string_member(arguments, "arguments", "program");
  if (const Json* labels =
          protocol::optional_member(arguments, "arguments", "labels", Type::string))
    launch.labels = labels->get<std::string>();
  if (const Json* input = protocol::optional_member(arguments, "arguments", "input", Type::string))
    launch.input = input->get<std::string>();
  if (const Json* depth =
          protocol::optional_member(arguments, "arguments", "stackDepth", Type::integer)) {
    // is_number_unsigned refuses negative numbers before the range check reads the value unsigned.
    if (!depth->is_number_unsigned() || depth->get<std::uint64_t>() > 255)
      throw Refusal{"arguments.stackDepth must be a whole number from 0 to 255"};
    launch.limits.stack_depth = depth->get<int>();
  }
  if (const Json* cycles =
          protocol::optional_member(arguments, "arguments", "maxCycles", Type::integer)) {
    // The limit is bounded by kLargestLimit, so no sum of cycles overflows.
    if (!cycles->is_number_unsigned() || cycles->get<std::uint64_t>() > kLargestLimit)
      throw Refusal{"arguments.maxCycles must be a whole number from 0 to " +
                    std::to_string(kLargestLimit)};
    launch.limits.max_cycles = cycles->get<std::uint64_t>();
  }
  if (const Json* stop =
          protocol::optional_member(arguments, "arguments", "stopOnEntry", Type::boolean))
    launch.stop_on_entry = stop->get<bool>();
  return launch;
}

std::optional<std::string> Server::load(const Launch& launch) {
  sim::Stimulus stimulus;
  try {
    firmware_ = load_firmware(launch.program, launch.labels);
    if (!launch.input.empty())
      stimulus = sim::read_stimulus(launch.input);
  } catch (const LoadError& error) {
    return error.message;
  } catch (const image::ReadError& error) {
    return error.message();
  }
  // Cleared so output from an earlier run does not show for the new one.
  outputs_.clear();
  session_ =
      std::make_unique<Session>(firmware_->words, stimulus, launch.limits,
                                [this](std::uint64_t cycle, std::uint8_t port, std::uint8_t value) {
                                  // Each OUTPUT becomes a line of cycle in decimal, port and value
                                  // in hex: "42 03 7F".
                                  outputs_ += std::to_string(cycle) + " " + isa::hex_byte(port) +
                                              " " + isa::hex_byte(value) + "\n";
                                });
  // Log point messages share the buffer with outputs, so both come out in the order they happened.
  session_->set_log([this](const std::string& text) { outputs_ += text + "\n"; });
  terminated_ = false;
  // The breakpoints set so far are placed again on the new program.
  place_line_breakpoints(line_breakpoints_);
  place_function_breakpoints(function_breakpoints_);
  place_instruction_breakpoints(instruction_breakpoints_);
  place_exception_breakpoints(exception_breakpoints_);
  place_data_breakpoints(data_breakpoints_);
  // The ports the input file gives values to, listed in the Ports scope even before any are read.
  input_ports_.clear();
  for (const auto& entry : stimulus.inputs)
    input_ports_.push_back(entry.first);
  return std::nullopt;
}

void Server::begin() {
  if (!configured_)
    return;
  // With stop on entry, the first report is entry, or end with its stop line when the session is
  // already stopped at the start.
  if (launch_->stop_on_entry) {
    Outcome outcome{Reason::entry, {}, false};
    if (const std::optional<sim::Stop> stop = session_->stopped_here())
      outcome = {Reason::end, *stop, true};
    stopped(outcome);
    return;
  }
  // A breakpoint on the first instruction is reported as a stop in place of starting the run.
  if (const std::optional<Reason> reason = session_->breakpoint_here()) {
    stopped({*reason, {}, false});
    return;
  }
  session_->start(Move::run);
}

void Server::work() {
  // Nothing moving means nothing to do; otherwise one slice, then a stop report or only the output
  // so far.
  if (!busy())
    return;
  const std::optional<Outcome> outcome = session_->advance(slice_);
  if (outcome)
    stopped(*outcome);
  else
    flush_outputs();
}

void Server::stopped(const Outcome& outcome) {
  flush_outputs();
  const sim::Machine& machine = session_->machine();
  // Kept for exceptionInfo, which answers about the latest stop.
  last_stop_ = outcome;
  Json body = {{"reason", reason_name(outcome.reason, outcome.stop, faults_)},
               {"threadId", kThread},
               {"allThreadsStopped", true}};
  if (outcome.reason == Reason::interrupt || outcome.reason == Reason::output) {
    const std::string text = exception_text(outcome);
    body["description"] = text;
    body["text"] = text;
  }
  if (outcome.reason == Reason::end) {
    const std::string line = sim::stop_line(outcome.stop, machine.state());
    body["description"] = line;
    body["text"] = line;
    // Only an end reported for the first time prints its stop line and sends exited with the
    // status.
    if (outcome.newly_ended) {
      console(line + "\n", "stderr");
      event("exited", {{"exitCode", exit_status(outcome.stop)}});
    }
  }
  event("stopped", std::move(body));
}

Json Server::source_json() const {
  // An image's disassembly has no path; it is named by reference and its text fetched with the
  // source request.
  if (firmware_->virtual_text)
    return {{"name", std::filesystem::path(firmware_->path).filename().string() + " (disassembly)"},
            {"sourceReference", kImageReference}};
  return {{"name", std::filesystem::path(firmware_->path).filename().string()},
          {"path", firmware_->path}};
}

void Server::place_at(const Json& breakpoint, std::uint8_t address, std::optional<std::size_t> line,
                      std::vector<Guarded>& placed, Json& answer) const {
  try {
    // A failed guard leaves the breakpoint unverified with its message and adds nothing to placed.
    // With SIZE_MAX for an address no line placed, every NAMEREG counts as in force in
    // register_named, each register keeping its last name.
    placed.push_back(guard_of(breakpoint, address, *firmware_, line.value_or(SIZE_MAX)));
  } catch (const ExpressionError& error) {
    answer["message"] = error.message;
    return;
  }
  answer["verified"] = true;
  answer["instructionReference"] = "0x" + isa::hex_byte(address);
  if (line) {
    answer["line"] = client_line(*line);
    answer["source"] = source_json();
  }
}

Json Server::place_line_breakpoints(const Json& given) {
  std::vector<Guarded> placed;
  Json answers = Json::array();
  for (const Json& breakpoint : given) {
    // ids are 1-based positions in this request, numbered afresh each time.
    Json answer = {{"id", answers.size() + 1}, {"verified", false}};
    const std::int64_t line = breakpoint["line"].get<std::int64_t>();
    if (line < 0) {
      answer["message"] = "no such line";
    } else if (const auto found = firmware_->instruction_from(static_cast<std::size_t>(line))) {
      place_at(breakpoint, found->second, found->first, placed, answer);
    } else {
      answer["message"] = "no instruction on this line or after it";
    }
    answers.push_back(std::move(answer));
  }
  // Replaces all line breakpoints in the session at once with the ones that placed.
  session_->set_breakpoints(Reason::breakpoint, std::move(placed));
  return answers;
}

void Server::set_breakpoints(const Json& request, const Json& arguments) {
  const Json& source = protocol::member(arguments, "arguments", "source", Type::object);
  bool ours = false;
  // For an image the breakpoints must name the disassembly by reference; for a source, the path
  // must be the same file.
  if (firmware_->virtual_text) {
    const Json* reference =
        protocol::optional_member(source, "arguments.source", "sourceReference", Type::integer);
    ours = reference != nullptr && reference->get<std::int64_t>() == kImageReference;
  } else if (const Json* path =
                 protocol::optional_member(source, "arguments.source", "path", Type::string)) {
    ours = same_file(path->get<std::string>(), firmware_->path);
  }
  // Each breakpoint as given, its line counted from 0.
  Json given = Json::array();
  const std::int64_t first = lines_from_1_ ? 1 : 0;
  // The breakpoints form is used when present; the older lines form only without it.
  if (const Json* list =
          protocol::optional_member(arguments, "arguments", "breakpoints", Type::array)) {
    for (const Json& breakpoint : *list) {
      if (!breakpoint.is_object())
        throw Refusal{"arguments.breakpoints must hold objects"};
      Json copy = breakpoint;
      copy["line"] = protocol::member(breakpoint, "arguments.breakpoints", "line", Type::integer)
                         .get<std::int64_t>() -
                     first;
      given.push_back(std::move(copy));
    }
  } else if (const Json* old =
                 protocol::optional_member(arguments, "arguments", "lines", Type::array)) {
    for (const Json& line : *old) {
      if (!line.is_number_integer())
        throw Refusal{"arguments.lines must hold whole numbers"};
      given.push_back({{"line", line.get<std::int64_t>() - first}});
    }
  }
  Json answers = Json::array();
  if (ours) {
    answers = place_line_breakpoints(given);
    // Kept with 0-based lines, so load places them again without converting twice.
    line_breakpoints_ = std::move(given);
  } else {
    // Breakpoints for another file are answered unverified, and the program's own line breakpoints
    // stay as they were.
    for (std::size_t i = 0; i < given.size(); ++i)
      answers.push_back(
          {{"id", i + 1}, {"verified", false}, {"message", "not the program being debugged"}});
  }
  respond(request, {{"breakpoints", std::move(answers)}});
}

void Server::set_function_breakpoints(const Json& request, const Json& arguments) {
  const Json& given = protocol::member(arguments, "arguments", "breakpoints", Type::array);
  Json answers = place_function_breakpoints(given);
  function_breakpoints_ = given;
  respond(request, {{"breakpoints", std::move(answers)}});
}

Json Server::place_function_breakpoints(const Json& given) {
  std::vector<Guarded> placed;
  std::set<std::uint64_t> cycles;
  Json answers = Json::array();
  for (const Json& breakpoint : given) {
    if (!breakpoint.is_object())
      throw Refusal{"arguments.breakpoints must hold objects"};
    const std::string& name = protocol::string_member(breakpoint, "arguments.breakpoints", "name");
    Json answer = {{"id", answers.size() + 1}, {"verified", false}};
    // A cycle breakpoint is verified at once and carries no guard: its condition, hit count and
    // log message are not read.
    if (const std::optional<std::uint64_t> cycle = cycle_of(name)) {
      cycles.insert(*cycle);
      answer["verified"] = true;
    } else if (const auto label = firmware_->labels.find(name); label != firmware_->labels.end()) {
      // The line comes from line_of and is absent for an address no statement placed; then the
      // answer has no source.
      place_at(breakpoint, label->second, firmware_->line_of[label->second], placed, answer);
    } else {
      answer["message"] = "no label '" + name + "' (a label, or 'cycle N' with N in decimal)";
    }
    answers.push_back(std::move(answer));
  }
  // Label and cycle breakpoints are both replaced by this request.
  session_->set_breakpoints(Reason::label, std::move(placed));
  session_->set_cycle_breakpoints(std::move(cycles));
  return answers;
}

void Server::set_instruction_breakpoints(const Json& request, const Json& arguments) {
  const Json& given = protocol::member(arguments, "arguments", "breakpoints", Type::array);
  Json answers = place_instruction_breakpoints(given);
  instruction_breakpoints_ = given;
  respond(request, {{"breakpoints", std::move(answers)}});
}

Json Server::place_instruction_breakpoints(const Json& given) {
  std::vector<Guarded> placed;
  Json answers = Json::array();
  for (const Json& breakpoint : given) {
    if (!breakpoint.is_object())
      throw Refusal{"arguments.breakpoints must hold objects"};
    const std::string& reference =
        protocol::string_member(breakpoint, "arguments.breakpoints", "instructionReference");
    std::int64_t offset = 0;
    if (const Json* by =
            protocol::optional_member(breakpoint, "arguments.breakpoints", "offset", Type::integer))
      offset = by->get<std::int64_t>();
    Json answer = {{"id", answers.size() + 1}, {"verified", false}};
    // "0x10" with offset 3 names address 13 hex.
    if (const std::optional<std::uint8_t> address = address_of(reference, offset)) {
      place_at(breakpoint, *address, firmware_->line_of[*address], placed, answer);
    } else {
      answer["message"] = "not an address of program memory (00 to FF): '" + reference + "'";
    }
    answers.push_back(std::move(answer));
  }
  session_->set_breakpoints(Reason::instruction, std::move(placed));
  return answers;
}

void Server::stack_trace(const Json& request, const Json& arguments) {
  const std::vector<Frame> frames = session_->frames();
  std::size_t start = 0;
  std::size_t levels = frames.size();
  // A startFrame beyond the end is clamped, answering no frames; levels of 0 or absent means all.
  if (const Json* from =
          protocol::optional_member(arguments, "arguments", "startFrame", Type::unsigned_integer))
    start = std::min<std::size_t>(from->get<std::size_t>(), frames.size());
  if (const Json* count =
          protocol::optional_member(arguments, "arguments", "levels", Type::unsigned_integer);
      count != nullptr && count->get<std::size_t>() > 0)
    levels = count->get<std::size_t>();
  Json answer = Json::array();
  for (std::size_t i = start; i < frames.size() && i - start < levels; ++i) {
    const Frame& frame = frames[i];
    std::string name = firmware_->routine_at(frame.address);
    if (frame.interrupt)
      name += " [interrupt at cycle " + std::to_string(frame.cycle) + "]";
    // ids are 1-based frame positions; evaluate maps frameId back through the same list.
    Json json = {{"id", i + 1},
                 {"name", name},
                 {"line", 0},
                 {"column", 0},
                 {"instructionPointerReference", "0x" + isa::hex_byte(frame.address)}};
    if (const auto line = firmware_->line_of[frame.address]) {
      json["source"] = source_json();
      json["line"] = client_line(*line);
      json["column"] = lines_from_1_ ? 1 : 0;
    } else {
      // A frame at an address no statement placed has no source: line and column stay 0 and it is
      // shown subtle.
      json["presentationHint"] = "subtle";
    }
    answer.push_back(std::move(json));
  }
  // totalFrames counts every frame, not only those returned.
  respond(request, {{"stackFrames", std::move(answer)}, {"totalFrames", frames.size()}});
}

void Server::variables(const Json& request, const Json& arguments) {
  const std::uint32_t reference =
      protocol::unsigned_member(arguments, "arguments", "variablesReference");
  const sim::Machine& machine = session_->machine();
  const sim::State& state = machine.state();
  Json answer = Json::array();
  switch (reference) {
    case kRegisters:
      for (std::size_t r = 0; r < isa::kRegisterCount; ++r) {
        std::string name(isa::register_name(static_cast<unsigned>(r)));
        std::string names;
        for (const std::string& named : firmware_->register_names[r])
          names += (names.empty() ? "" : ", ") + named;
        // A register with NAMEREG names shows them all: "s3 (count, total)".
        Json json = variable(names.empty() ? name : name + " (" + names + ")",
                             isa::hex_byte(state.registers[r]));
        // evaluateName is the plain register, so evaluate and data breakpoints find it whatever
        // names it has.
        json["evaluateName"] = name;
        answer.push_back(std::move(json));
      }
      break;
    case kFlags:
      answer = {variable("Z", flag_text(state.z)), variable("C", flag_text(state.c)),
                variable("IE", flag_text(state.ie)), variable("saved Z", flag_text(state.saved_z)),
                variable("saved C", flag_text(state.saved_c))};
      break;
    case kMachine:
      answer = {variable("PC", isa::hex_byte(state.pc)),
                variable("cycle", std::to_string(machine.cycle())),
                variable("pending request", machine.irq_pending() ? "yes" : "no"),
                variable("stack depth", std::to_string(state.stack_depth))};
      break;
    case kPorts: {
      // Each port written so far or given values by the input file, as the expression language
      // names its two sides.
      std::bitset<256> shown;
      // A port is listed if the input file gives it values or the program has written it.
      for (const std::uint8_t port : input_ports_)
        shown.set(port);
      for (std::size_t port = 0; port < 256; ++port) {
        if (machine.last_output(static_cast<std::uint8_t>(port)) >= 0)
          shown.set(port);
      }
      for (std::size_t port = 0; port < 256; ++port) {
        if (!shown[port])
          continue;
        const auto number = static_cast<std::uint8_t>(port);
        const int last = machine.last_output(number);
        const std::string out = "out " + isa::hex_byte(number);
        const std::string in = "in " + isa::hex_byte(number);
        // A port never written shows "none" here, while the expression "out PP" reads it as 0.
        Json written =
            variable(out, last < 0 ? "none" : isa::hex_byte(static_cast<std::uint8_t>(last)));
        written["evaluateName"] = out;
        Json next = variable(in, isa::hex_byte(machine.next_input(number)));
        next["evaluateName"] = in;
        answer.push_back(std::move(written));
        answer.push_back(std::move(next));
      }
      break;
    }
    default:
      throw Refusal{"no variables with reference " + std::to_string(reference)};
  }
  respond(request, {{"variables", std::move(answer)}});
}

void Server::source(const Json& request, const Json& arguments) {
  std::int64_t reference = 0;
  if (const Json* given =
          protocol::optional_member(arguments, "arguments", "sourceReference", Type::integer))
    reference = given->get<std::int64_t>();
  if (const Json* source =
          protocol::optional_member(arguments, "arguments", "source", Type::object)) {
    if (const Json* inner = protocol::optional_member(*source, "arguments.source",
                                                      "sourceReference", Type::integer))
      reference = inner->get<std::int64_t>();
  }
  // Only an image's disassembly is served; a source file is read by the client itself.
  if (!firmware_->virtual_text || reference != kImageReference)
    throw Refusal{"no source with reference " + std::to_string(reference)};
  respond(request, {{"content", firmware_->text}, {"mimeType", "text/x-rovan"}});
}

std::string Server::exception_text(const Outcome& outcome) const {
  const sim::Machine& machine = session_->machine();
  if (outcome.reason == Reason::interrupt)
    return "interrupt entry at cycle " + std::to_string(machine.cycle() - 2);
  // The port is sY in the register form and the instruction's constant otherwise; the value shown
  // is sX as it stands now.
  const isa::Instruction& done = machine.instruction_at(session_->event_address());
  const std::uint8_t port = done.register_form ? machine.state().registers[done.y] : done.value;
  return "OUTPUT " + isa::hex_byte(machine.state().registers[done.x]) + " to port " +
         isa::hex_byte(port);
}

void Server::exception_info(const Json& request) {
  const sim::Machine& machine = session_->machine();
  if (!last_stop_)
    throw Refusal{"the program has not stopped for an exception"};
  const Outcome& outcome = *last_stop_;
  if (outcome.reason == Reason::interrupt || outcome.reason == Reason::output) {
    respond(request, {{"exceptionId", outcome.reason == Reason::interrupt ? "interrupt" : "output"},
                      {"description", exception_text(outcome)},
                      {"breakMode", "always"}});
    return;
  }
  // An end is a fault when exit_status is 1; breakMode tells whether the fault filter is on.
  if (outcome.reason == Reason::end && exit_status(outcome.stop) != 0) {
    respond(request, {{"exceptionId", "fault"},
                      {"description", sim::stop_line(outcome.stop, machine.state())},
                      {"breakMode", faults_ ? "always" : "never"}});
    return;
  }
  throw Refusal{"the program has not stopped for an exception"};
}

void Server::set_exception_breakpoints(const Json& request, const Json& arguments) {
  // Plain filters and filterOptions merge into one list of filterId and condition for
  // place_exception_breakpoints.
  Json given = Json::array();
  if (const Json* filters =
          protocol::optional_member(arguments, "arguments", "filters", Type::array)) {
    for (const Json& filter : *filters) {
      if (!filter.is_string())
        throw Refusal{"arguments.filters must hold strings"};
      given.push_back({{"filterId", filter}});
    }
  }
  if (const Json* options =
          protocol::optional_member(arguments, "arguments", "filterOptions", Type::array)) {
    for (const Json& option : *options) {
      if (!option.is_object())
        throw Refusal{"arguments.filterOptions must hold objects"};
      Json copy = {
          {"filterId", protocol::string_member(option, "arguments.filterOptions", "filterId")}};
      if (const Json* condition = protocol::optional_member(option, "arguments.filterOptions",
                                                            "condition", Type::string))
        copy["condition"] = *condition;
      given.push_back(std::move(copy));
    }
  }
  Json answers = place_exception_breakpoints(given);
  exception_breakpoints_ = std::move(given);
  respond(request, {{"breakpoints", std::move(answers)}});
}

Json Server::place_exception_breakpoints(const Json& given) {
  Exceptions exceptions;
  // A null list, none set yet, watches faults, as the filter's default; a given list watches them
  // only if it names fault.
  bool faults = given.is_null();
  Json answers = Json::array();
  for (const Json& filter : given.is_null() ? Json::array() : given) {
    const std::string& id = filter["filterId"].get_ref<const std::string&>();
    Json answer = {{"verified", true}};
    if (id == "fault") {
      faults = true;
    } else if (id == "interrupt") {
      exceptions.interrupt = true;
    } else if (id == "output") {
      const std::string condition = filter.value("condition", "");
      std::bitset<256> ports;
      std::size_t start = 0;
      std::string wrong;
      // Runs while start is at most the length, so the text after the last comma, even none, is
      // read as one more name.
      while (start <= condition.size()) {
        std::size_t end = condition.find(',', start);
        if (end == std::string::npos)
          end = condition.size();
        std::string name = condition.substr(start, end - start);
        // A name that is all blanks ends empty: find_first_not_of gives npos and the erase takes
        // everything.
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        std::uint8_t port = 0;
        if (const auto constant = firmware_->constants.find(name);
            constant != firmware_->constants.end())
          ports.set(constant->second);
        else if (name.size() == 2 && isa::parse_hex_byte(name, port))
          ports.set(port);
        else if (wrong.empty())
          wrong = name;
        start = end + 1;
      }
      // One bad name refuses the whole filter, quoting the first; with no ports at all and nothing
      // wrong, the quote is empty.
      if (!wrong.empty() || ports.none()) {
        answer["verified"] = false;
        answer["message"] = "'" + wrong +
                            "' is not a port: name each port as two hexadecimal digits or a "
                            "CONSTANT name, separated by commas";
      } else {
        // The ports of every output filter are joined.
        exceptions.outputs |= ports;
      }
    } else {
      answer["verified"] = false;
      answer["message"] = "no exception filter '" + id + "' (fault, interrupt, output)";
    }
    answers.push_back(std::move(answer));
  }
  // faults_ and the session's exceptions are replaced together on each call.
  faults_ = faults;
  session_->set_exceptions(exceptions);
  return answers;
}

// The first of the pair tells a port from a register; the second is its number.
std::optional<std::pair<bool, std::uint8_t>> Server::data_of(const std::string& name) const {
  std::string text = name;
  // The Registers scope shows "s3 (count)".
  if (const std::size_t open = text.find(" ("); open != std::string::npos)
    text.erase(open);
  // "out PP" and "port PP" both name a port, the text after the first space being the port.
  if (text.starts_with("out ") || text.starts_with("port ")) {
    const std::string port = text.substr(text.find(' ') + 1);
    std::uint8_t value = 0;
    if (const auto constant = firmware_->constants.find(port);
        constant != firmware_->constants.end())
      return std::pair{true, constant->second};
    if (port.size() == 2 && isa::parse_hex_byte(port, value))
      return std::pair{true, value};
    return std::nullopt;
  }
  // s0 to sF first, then the NAMEREG names in force at the line of the current pc.
  if (text.size() == 2 && (text[0] == 's' || text[0] == 'S') && isa::hex_digit_value(text[1]) >= 0)
    return std::pair{false, static_cast<std::uint8_t>(isa::hex_digit_value(text[1]))};
  if (const auto index = firmware_->register_named(text, current_line()))
    return std::pair{false, *index};
  return std::nullopt;
}

std::size_t Server::current_line() const {
  // SIZE_MAX when pc has no line, which makes register_named take every NAMEREG as in force.
  return firmware_->line_of[session_->machine().state().pc].value_or(SIZE_MAX);
}

void Server::data_breakpoint_info(const Json& request, const Json& arguments) {
  const std::string& name = protocol::string_member(arguments, "arguments", "name");
  const std::optional<std::pair<bool, std::uint8_t>> data = data_of(name);
  if (!data) {
    respond(request, {{"dataId", nullptr},
                      {"description",
                       "only a register (s0 to sF or a NAMEREG name) or an "
                       "output port ('out PP') can be watched"}});
    return;
  }
  // The dataId is "out 3F" or a register like "s3"; data_of reads it back when the breakpoint is
  // placed, and canPersist lets the client keep it.
  const std::string id = data->first ? "out " + isa::hex_byte(data->second)
                                     : std::string(isa::register_name(data->second));
  respond(request,
          {{"dataId", id},
           {"description", (data->first ? "port " + isa::hex_byte(data->second) : id) + " written"},
           {"accessTypes", Json::array({"write"})},
           {"canPersist", true}});
}

void Server::set_data_breakpoints(const Json& request, const Json& arguments) {
  const Json& given = protocol::member(arguments, "arguments", "breakpoints", Type::array);
  for (const Json& breakpoint : given) {
    if (!breakpoint.is_object())
      throw Refusal{"arguments.breakpoints must hold objects"};
    // Every dataId is checked to be a string before anything is placed, so a malformed request
    // changes nothing.
    protocol::string_member(breakpoint, "arguments.breakpoints", "dataId");
  }
  Json answers = place_data_breakpoints(given);
  data_breakpoints_ = given;
  respond(request, {{"breakpoints", std::move(answers)}});
}

Json Server::place_data_breakpoints(const Json& given) {
  std::vector<DataBreakpoint> placed;
  Json answers = Json::array();
  for (const Json& breakpoint : given) {
    Json answer = {{"verified", false}};
    const std::string& id = breakpoint["dataId"].get_ref<const std::string&>();
    // An absent access type counts as write.
    const std::string access = breakpoint.value("accessType", "write");
    if (const auto data = data_of(id); !data) {
      answer["message"] = "'" + id + "' is no register or output port";
    } else if (access != "write") {
      answer["message"] = "only writes are watched";
    } else if (breakpoint.contains("hitCondition")) {
      answer["message"] = "a data breakpoint takes a condition, not a hit count";
    } else {
      try {
        DataBreakpoint placing{data->first, data->second, {}};
        const std::string condition = breakpoint.value("condition", "");
        if (!condition.empty())
          placing.condition = Expression::compile(condition, *firmware_, current_line());
        placed.push_back(std::move(placing));
        answer["verified"] = true;
      } catch (const ExpressionError& error) {
        answer["message"] = "condition: " + error.message;
      }
    }
    answers.push_back(std::move(answer));
  }
  session_->set_data_breakpoints(std::move(placed));
  return answers;
}

void Server::set_variable(const Json& request, const Json& arguments) {
  if (busy())
    throw Refusal{"the program is running: pause it first"};
  const std::uint32_t reference =
      protocol::unsigned_member(arguments, "arguments", "variablesReference");
  std::string name = protocol::string_member(arguments, "arguments", "name");
  const std::string& value = protocol::string_member(arguments, "arguments", "value");
  // The Registers scope names "s3 (count)"; the suffix is cut so the plain name is matched.
  if (const std::size_t open = name.find(" ("); open != std::string::npos)
    name.erase(open);
  // A copy of the state is edited and handed back whole through change.
  sim::State state = session_->machine().state();
  bool* flag = nullptr;
  std::uint8_t* byte = nullptr;
  if (reference == kRegisters && name.size() == 2 && name[0] == 's' &&
      isa::hex_digit_value(name[1]) >= 0) {
    byte = &state.registers[static_cast<std::size_t>(isa::hex_digit_value(name[1]))];
  } else if (reference == kFlags) {
    flag = name == "Z"         ? &state.z
           : name == "C"       ? &state.c
           : name == "IE"      ? &state.ie
           : name == "saved Z" ? &state.saved_z
           : name == "saved C" ? &state.saved_c
                               : nullptr;
  }
  if (flag == nullptr && byte == nullptr)
    throw Refusal{"only the registers and the flags can be changed, not '" + name + "'"};
  std::uint64_t number = 0;
  // A flag takes "0" or "1" directly; anything else is an expression on the current machine: "1F"
  // gives 31, "s1" copies s1.
  if (flag != nullptr && (value == "0" || value == "1")) {
    number = value == "1" ? 1 : 0;
  } else {
    try {
      number = Expression::compile(value, *firmware_, current_line()).value(session_->machine());
    } catch (const ExpressionError& error) {
      throw Refusal{"'" + value + "': " + error.message};
    }
  }
  // A flag takes 0 or 1 and a register 00 to FF; "cycle" may easily exceed either and is refused.
  if (number > (flag != nullptr ? 1u : 0xFFu))
    throw Refusal{"'" + value + "' does not fit " + name +
                  (flag != nullptr ? " (0 or 1)" : " (00 to FF)")};
  if (flag != nullptr)
    *flag = number != 0;
  else
    *byte = static_cast<std::uint8_t>(number);
  session_->change(state);
  // The answer shows the value as stored.
  respond(request, {{"value", flag != nullptr ? flag_text(*flag)
                                              : isa::hex_byte(static_cast<std::uint8_t>(number))}});
}

void Server::evaluate(const Json& request, const Json& arguments) {
  const std::string& text = protocol::string_member(arguments, "arguments", "expression");
  // NAMEREG names read as they stand at the frame's line (the values are the machine's).
  std::size_t line = current_line();
  // A frameId from stackTrace selects that frame's line; an unknown id keeps the current line.
  if (const Json* frame =
          protocol::optional_member(arguments, "arguments", "frameId", Type::unsigned_integer)) {
    const std::vector<Frame> frames = session_->frames();
    const std::size_t id = frame->get<std::size_t>();
    if (id >= 1 && id <= frames.size())
      line = firmware_->line_of[frames[id - 1].address].value_or(SIZE_MAX);
  }
  try {
    const Expression expression = Expression::compile(text, *firmware_, line);
    respond(request, {{"result", expression.show(session_->machine())}, {"variablesReference", 0}});
  } catch (const ExpressionError& error) {
    throw Refusal{error.message};
  }
}

void Server::disassemble(const Json& request, const Json& arguments) {
  const std::int64_t base = memory_reference(arguments);
  // Two bytes a word: an offset in bytes moves by whole words.
  const std::int64_t offset = integer_or_0(arguments, "offset");
  const std::int64_t first = integer_or_0(arguments, "instructionOffset");
  const Json& count = protocol::member(arguments, "arguments", "instructionCount", Type::integer);
  if (count.get<std::int64_t>() < 0 || count.get<std::int64_t>() > kMostAsked ||
      offset < -kMostAsked || offset > kMostAsked || first < -kMostAsked || first > kMostAsked)
    throw Refusal{"at most " + std::to_string(kMostAsked) +
                  " instructions, and offsets within as many"};
  Json instructions = Json::array();
  for (std::int64_t i = 0; i < count.get<std::int64_t>(); ++i) {
    // memoryReference 0x10, offset 4 and instructionOffset -3 give 10 + 2 - 3 = 0F hex for i = 0.
    const std::int64_t at = base + offset / 2 + first + i;
    if (at < 0 || at >= static_cast<std::int64_t>(isa::kMemorySize)) {
      // Outside program memory: placeholders, so the view can scroll to its ends.
      const std::string address =
          (at < 0 ? "-0x" : "0x") + isa::hex_word(static_cast<std::uint16_t>(at < 0 ? -at : at));
      instructions.push_back(
          {{"address", address}, {"instruction", ""}, {"presentationHint", "invalid"}});
      continue;
    }
    const auto address = static_cast<std::uint8_t>(at);
    const std::string& statement = firmware_->statement_at[address];
    Json json = {{"address", "0x" + isa::hex_byte(address)},
                 {"instructionBytes", isa::hex_word(firmware_->words[address])},
                 {"instruction", statement.empty() ? "(not an instruction)" : statement}};
    if (!firmware_->symbol_at[address].empty())
      json["symbol"] = firmware_->symbol_at[address];
    if (const auto line = firmware_->line_of[address]) {
      json["location"] = source_json();
      json["line"] = client_line(*line);
    }
    instructions.push_back(std::move(json));
  }
  respond(request, {{"instructions", std::move(instructions)}});
}

void Server::read_memory(const Json& request, const Json& arguments) {
  const std::int64_t base = memory_reference(arguments);
  const std::int64_t offset = integer_or_0(arguments, "offset");
  const Json& count = protocol::member(arguments, "arguments", "count", Type::integer);
  if (count.get<std::int64_t>() < 0 || count.get<std::int64_t>() > kMostAsked ||
      offset < -kMostAsked || offset > kMostAsked)
    throw Refusal{"at most " + std::to_string(kMostAsked) + " bytes, and an offset within as many"};
  // Each word as two bytes, the high one first: word N is bytes 2N and 2N + 1.
  constexpr std::int64_t kBytes = 2 * static_cast<std::int64_t>(isa::kMemorySize);
  // Base 0x10 with offset 1 starts at byte 21 hex, the low byte of word 10.
  const std::int64_t start = 2 * base + offset;
  const std::int64_t wanted = count.get<std::int64_t>();
  // A start outside memory answers every byte as unreadable.
  if (start < 0 || start >= kBytes) {
    respond(request, {{"address", "0x" + isa::hex_byte(static_cast<std::uint8_t>(base))},
                      {"unreadableBytes", wanted}});
    return;
  }
  std::vector<std::uint8_t> bytes;
  // Reading stops at the end of memory; the bytes left over are reported unreadable below.
  for (std::int64_t at = start; at < std::min(start + wanted, kBytes); ++at) {
    const std::uint16_t word = firmware_->words[static_cast<std::size_t>(at / 2)];
    bytes.push_back(static_cast<std::uint8_t>(at % 2 == 0 ? word >> 8 : word & 0xFF));
  }
  // The address names the word holding the first byte: start 21 hex gives word 10.
  Json body = {{"address", "0x" + isa::hex_byte(static_cast<std::uint8_t>(start / 2))},
               {"data", base64(bytes)}};
  if (const std::int64_t left = wanted - static_cast<std::int64_t>(bytes.size()); left > 0)
    body["unreadableBytes"] = left;
  respond(request, std::move(body));
}

}  // namespace rovan::dap
