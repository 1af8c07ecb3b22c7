// A debug session on the resumable machine: breakpoints, the moves forwards and backwards, and
// what the editor shows of the stack. It knows nothing of the protocol.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dap/condition.h"
#include "sim/machine.h"

namespace rovan::dap {

enum class Move : std::uint8_t { run, next, step_in, step_out };

/// Why a move ended.
enum class Reason : std::uint8_t {
  step,         ///< the move was done
  breakpoint,   ///< a line breakpoint's address
  label,        ///< a function breakpoint on a label
  cycle,        ///< a function breakpoint `cycle N`
  instruction,  ///< an instruction breakpoint
  pause,
  entry,      ///< back at the start of the run
  end,        ///< the machine stopped: `Outcome::stop`
  data,       ///< a data breakpoint: a register or a port written
  interrupt,  ///< the exception filter of interrupt entries
  output,     ///< the exception filter of OUTPUTs to chosen ports
};

struct Outcome {
  Reason reason = Reason::step;
  sim::Stop stop;  ///< for `end`
  /// The machine reached its stop by running forwards from before it (not from the stop itself).
  bool newly_ended = false;
};

/// One frame of the call stack, newest first: the current instruction, then each return address.
struct Frame {
  std::uint8_t address = 0;
  /// The return address of an interrupt entry, and the cycle the entry began.
  bool interrupt = false;
  std::uint64_t cycle = 0;
};

/// A breakpoint at an address with what it asks there: a condition, a hit count, a log message
/// (a log point prints and runs on).
struct Guarded {
  std::uint8_t address = 0;
  std::optional<Expression> condition;
  std::optional<HitCondition> hit;
  std::optional<LogMessage> log;
};

/// A data breakpoint: a register (by number) or an output port written, and the condition
/// asked after the write.
struct DataBreakpoint {
  bool port = false;
  std::uint8_t index = 0;
  std::optional<Expression> condition;
};

/// The exception filters that stop a run besides its end: each interrupt entry, and each OUTPUT
/// to one of `outputs`.
struct Exceptions {
  bool interrupt = false;
  std::bitset<256> outputs;
};

class Session {
 public:
  /// `output` receives each OUTPUT executed while running forwards, never while going back.
  Session(const image::Words& program, const sim::Stimulus& stimulus, sim::Limits limits,
          std::function<void(std::uint64_t, std::uint8_t, std::uint8_t)> output);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  /// The breakpoints, each kind replaced as a whole; their hits are counted afresh.
  void set_line_breakpoints(const std::bitset<isa::kMemorySize>& addresses);
  void set_label_breakpoints(const std::bitset<isa::kMemorySize>& addresses);
  void set_instruction_breakpoints(const std::bitset<isa::kMemorySize>& addresses);
  void set_breakpoints(Reason kind, std::vector<Guarded> breakpoints);
  void set_cycle_breakpoints(std::set<std::uint64_t> cycles);
  void set_data_breakpoints(std::vector<DataBreakpoint> breakpoints);
  void set_exceptions(const Exceptions& exceptions) { exceptions_ = exceptions; }
  /// Receives the text of each log point reached while running forwards.
  void set_log(std::function<void(const std::string&)> log) { log_ = std::move(log); }

  /// Starts a move forwards; `advance` carries it out.
  void start(Move move);
  /// Carries the move on for about `budget` cycles: the outcome once it is done, else nothing.
  std::optional<Outcome> advance(std::uint64_t budget);
  /// Ends the move going on at the boundary reached.
  Outcome pause();
  bool moving() const { return moving_; }

  /// One boundary back; nothing happens at the start.
  Outcome step_back();
  /// Back to the latest boundary before this one where a breakpoint holds, or to the start.
  Outcome reverse_continue();

  /// The breakpoint that holds where the machine is, if any: a run from reset is to stop on one
  /// at its first boundary, which no move forwards stops at. Reaching a boundary forwards
  /// counts its hits and prints its log points, once.
  std::optional<Reason> breakpoint_here();

  /// Puts an edited state in place at this boundary: what the run did after it is forgotten, and
  /// the run goes on from the changed state.
  void change(const sim::State& state);

  const sim::Machine& machine() const { return machine_; }
  /// The address of the instruction whose write or OUTPUT made the latest stop for a data
  /// breakpoint or an OUTPUT filter.
  std::uint8_t event_address() const { return event_address_; }
  std::vector<Frame> frames() const;
  /// Where the machine stops at its current boundary, when it does.
  std::optional<sim::Stop> stopped_here();

 private:
  struct Event {
    std::uint64_t cycle = 0;
    int level = 0;  ///< the stack slot pushed (an entry) or popped (a RETURNI)
    bool entry = false;
  };
  /// Where the current move ends besides breakpoints: the boundary where the stack is back at
  /// `depth` with the PC at `pc`.
  struct Return {
    int depth = 0;
    std::uint8_t pc = 0;
  };

  /// One step, logging interrupt entries and RETURNIs the run has not passed before.
  sim::Step step_logged();
  void log(const Event& event);
  /// A cycle breakpoint lies after `from` and at or before the current boundary: a step taken by
  /// hand, or an interrupt entry, passed it.
  bool passed_cycle_break(std::uint64_t from) const;
  /// Runs forwards to a breakpoint, `target`, the machine's stop or the end of the budget.
  std::optional<Outcome> run_forwards(std::uint64_t budget_end);
  Outcome end_outcome(const sim::Stop& stop, std::uint64_t started_at);
  /// Goes to boundary `cycle` of the explored run without a word to the console.
  void go_back_to(std::uint64_t cycle);
  std::bitset<isa::kMemorySize> breakpoint_addresses() const;
  /// The breakpoints at the current boundary that stop there; forwards, each counts its hit and
  /// prints its log message, else the hits come from the count so far.
  std::optional<Reason> check_guards(bool forwards);
  void index_guards();
  /// What the run pauses at besides addresses: the watched ports, registers and entries.
  sim::Until watches() const;
  /// Whether a pause of the machine for a watch is a stop, and why; asked right after it.
  std::optional<Reason> watch_stops(sim::Pause why) const;

  struct Guard {
    Guarded given;
    Reason kind = Reason::breakpoint;
    /// The cycles of its hits, reached forwards since it was set, in order.
    std::vector<std::uint64_t> hits;
  };

  sim::Machine machine_;
  std::function<void(std::uint64_t, std::uint8_t, std::uint8_t)> output_;
  class Sink;
  std::unique_ptr<Sink> sink_;

  /// The address breakpoints of each kind (line, label, instruction), and those at each address.
  std::array<std::vector<Guard>, 3> guards_;
  std::array<std::vector<Guard*>, isa::kMemorySize> guards_at_;
  std::bitset<isa::kMemorySize> guarded_;
  /// The boundary whose breakpoints were last checked forwards (plus 1; 0 for none), and what
  /// stopped there.
  std::uint64_t checked_ = 0;
  std::optional<Reason> checked_reason_;
  std::function<void(const std::string&)> log_;
  std::set<std::uint64_t> cycle_breaks_;
  std::vector<DataBreakpoint> data_breaks_;
  Exceptions exceptions_;
  /// Why the latest watch pause of the machine stops.
  std::optional<Reason> watch_reason_;
  std::uint8_t event_address_ = 0;
  std::bitset<isa::kMemorySize> returni_sites_;

  /// Interrupt entries and RETURNIs, in the order of the run, up to `explored_`.
  std::vector<Event> events_;
  /// The cycles where the state was changed by hand, in order: the run since the first differs
  /// from the program's own.
  std::vector<std::uint64_t> edits_;
  std::uint64_t explored_ = 0;

  bool moving_ = false;
  Move move_ = Move::run;
  std::uint64_t move_start_ = 0;
  bool first_step_done_ = false;
  std::optional<Return> target_;
  /// Once back from an interrupt that came before the instruction, step over that instruction.
  bool then_step_over_ = false;
};

}  // namespace rovan::dap
