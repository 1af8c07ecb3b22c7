// The debug adapter: requests of the Debug Adapter Protocol to a Session, and its answers and
// events. It reads the program's files but writes none.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dap/firmware.h"
#include "dap/session.h"
#include "protocol/json.h"

namespace rovan::dap {

using Json = protocol::Json;

/// How many cycles a run goes on before the adapter looks for a pause request.
inline constexpr std::uint64_t kRunSlice = std::uint64_t{1} << 24;

class Server {
 public:
  /// `send` takes each message for the client; a run goes on `slice` cycles at a time.
  explicit Server(std::function<void(const Json&)> send, std::uint64_t slice = kRunSlice);
  ~Server();

  /// One message from the client, or what was refused in its place.
  void receive(const protocol::ReadBody& message);
  /// A run is going on: `work` carries it on, and input is to be looked at between slices.
  bool busy() const;
  /// Runs the move going on for a slice, and tells its end when it ends.
  void work();
  /// The client disconnected.
  bool ended() const { return ended_; }

 private:
  struct Launch {
    std::string program;
    std::string labels;
    std::string input;
    sim::Limits limits;
    bool stop_on_entry = false;
  };

  void request(const Json& message);
  void respond(const Json& request, Json body = Json::object());
  void refuse(const Json& request, const std::string& text);
  void event(const std::string& name, Json body = Json::object());
  void console(const std::string& text, const std::string& category);
  void flush_outputs();

  void launch(const Json& request, const Json& arguments);
  /// The launch configuration of a request's arguments. Throws protocol::TypeError.
  static Launch launch_of(const Json& arguments);
  /// Loads the program and makes the session, or says why not.
  std::optional<std::string> load(const Launch& launch);
  void set_breakpoints(const Json& request, const Json& arguments);
  void set_function_breakpoints(const Json& request, const Json& arguments);
  void set_instruction_breakpoints(const Json& request, const Json& arguments);
  /// Places the breakpoints of one kind as the client gave them, and gives the answers.
  Json place_line_breakpoints(const Json& given);
  Json place_function_breakpoints(const Json& given);
  Json place_instruction_breakpoints(const Json& given);
  /// Guards a breakpoint at `address` (shown at `line`, if any) by its condition, hit count and
  /// log message, and says so in `answer`; a condition that does not read leaves it unverified.
  void place_at(const Json& breakpoint, std::uint8_t address, std::optional<std::size_t> line,
                std::vector<Guarded>& placed, Json& answer) const;
  void begin();
  void set_exception_breakpoints(const Json& request, const Json& arguments);
  /// Null places the filters on by default.
  Json place_exception_breakpoints(const Json& given);
  void exception_info(const Json& request);
  std::string exception_text(const Outcome& outcome) const;
  void data_breakpoint_info(const Json& request, const Json& arguments);
  void set_data_breakpoints(const Json& request, const Json& arguments);
  Json place_data_breakpoints(const Json& given);
  /// What a data breakpoint's name or id watches: a port (true) or a register, and its number.
  std::optional<std::pair<bool, std::uint8_t>> data_of(const std::string& name) const;
  /// The line of the current instruction, where names are read; past the end when it has none.
  std::size_t current_line() const;
  void disassemble(const Json& request, const Json& arguments);
  void read_memory(const Json& request, const Json& arguments);
  void set_variable(const Json& request, const Json& arguments);
  void evaluate(const Json& request, const Json& arguments);
  void stack_trace(const Json& request, const Json& arguments);
  void variables(const Json& request, const Json& arguments);
  void source(const Json& request, const Json& arguments);
  /// Tells the client where a move ended.
  void stopped(const Outcome& outcome);
  Json source_json() const;
  std::size_t client_line(std::size_t line) const { return line + (lines_from_1_ ? 1 : 0); }

  std::function<void(const Json&)> send_;
  std::uint64_t slice_;
  std::int64_t seq_ = 1;
  bool initialized_ = false;
  bool lines_from_1_ = true;
  bool configured_ = false;
  bool ended_ = false;
  bool terminated_ = false;

  std::optional<Launch> launch_;
  std::optional<Firmware> firmware_;
  std::unique_ptr<Session> session_;
  std::string outputs_;

  /// Breakpoints as the client set them, kept to be placed again after a restart.
  Json line_breakpoints_ = Json::array();
  Json function_breakpoints_ = Json::array();
  Json instruction_breakpoints_ = Json::array();
  Json exception_breakpoints_;  ///< null until the client sets them
  Json data_breakpoints_ = Json::array();
  /// Faults stop as exceptions (the filter "fault").
  bool faults_ = true;
  std::optional<Outcome> last_stop_;
  std::vector<std::uint8_t> input_ports_;
};

}  // namespace rovan::dap
