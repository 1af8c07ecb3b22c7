// The machine of rovan-sim, cycle for cycle: a `Machine` that `step`s one instruction or
// interrupt entry, `run_until`s its own stop or a pause the caller names (a cycle, addresses,
// ports or registers written, an interrupt entry), takes and restores a `Snapshot`, and with
// `Limits::history` goes `back_to` any boundary so far. It prints nothing: each OUTPUT goes to an
// `OutputSink`. `step` knows every rule; the fast loop of `run_until` runs whole blocks through a
// table of its code's addresses and hands `step` everything else. Its dispatch (`Kind`) is
// checked against the instruction set at compile time; the input file is `sim/stimulus.h`, the
// reports `sim/report.h`, the dump `sim/vcd.h`.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "image/image.h"
#include "isa/instruction.h"
#include "isa/limits.h"

namespace rovan::sim {

/// What the outside world does to the processor during a run.
struct Stimulus {
  /// Successive values each port gives to INPUT; the last one repeats. Other ports read 00.
  std::map<std::uint8_t, std::vector<std::uint8_t>> inputs;
  /// Cycles at which the interrupt input is raised, in any order.
  std::vector<std::uint64_t> interrupts;
  /// Raise the interrupt input at every multiple of this many cycles; 0 for never.
  std::uint64_t interrupt_every = 0;
};

struct State {
  std::uint8_t pc = 0;
  std::array<std::uint8_t, isa::kRegisterCount> registers{};
  bool z = false;
  bool c = false;
  bool ie = false;
  bool saved_z = false;
  bool saved_c = false;
  int stack_depth = 0;  ///< return addresses in use, the newest at stack[stack_depth - 1]
  std::array<std::uint8_t, 256> stack{};

  /// Equal when everything that decides the rest of a run is equal: the unused stack is not.
  friend bool operator==(const State& a, const State& b);
};

enum class StopReason : std::uint8_t {
  halted,
  cycle_limit,
  not_an_instruction,
  stack_full,
  stack_empty
};

struct Stop {
  StopReason reason = StopReason::halted;
  std::uint64_t cycle = 0;  ///< where the instruction or interrupt that did not run would start
  std::uint16_t word = 0;   ///< the refused word, for not_an_instruction
  friend bool operator==(const Stop&, const Stop&) = default;
};

/// A history's snapshot interval for a debugger: re-executing this many cycles takes well under
/// a millisecond.
constexpr std::uint64_t kHistoryInterval = std::uint64_t{1} << 17;

struct Limits {
  std::uint64_t max_cycles = 10'000'000;   ///< nothing runs that would end after this cycle
  int stack_depth = isa::kCallStackDepth;  ///< 0 to 256
  /// Jump over the iterations of a self-jump that waits for a later interrupt in `run_until`.
  /// Switched off to check that it changes no count.
  bool fast_forward = true;
  /// Keep a history of snapshots while running forward, for `Machine::back_to`: one at least
  /// every this many cycles at the newest end of the run (older ones are thinned); 0 for none.
  /// kHistoryInterval keeps a step back within a millisecond's re-execution.
  std::uint64_t history_interval = 0;
};

/// Receives each OUTPUT as it executes, whoever drives the machine.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void output(std::uint64_t cycle, std::uint8_t port, std::uint8_t value) = 0;
};

/// Everything that decides the rest of a run, at a boundary: a restored machine continues cycle
/// for cycle as the one it was taken from. Only for a machine of the same program and stimulus.
struct Snapshot {
  State state;
  std::uint64_t cycle = 0;
  bool irq_pending = false;            ///< a request raised up to `cycle` waits to be taken
  std::uint32_t next_request = 0;      ///< listed requests raised up to `cycle`
  std::uint64_t next_periodic = 0;     ///< the next `interrupt every` request after `cycle`
  std::vector<std::uint32_t> cursors;  ///< each port's next value, in the stimulus's port order
  /// The last value written to each port an OUTPUT has written to, as port × 256 + value, in
  /// the order of the ports: a debugger's view, which decides nothing of the run.
  std::vector<std::uint16_t> outputs;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

/// What one `step` did.
struct Step {
  enum class Kind : std::uint8_t { instruction, interrupt, stopped };
  Kind kind = Kind::instruction;
  std::uint64_t cycle = 0;   ///< where it started
  std::uint8_t address = 0;  ///< the instruction's address, or the address an entry pushed
  std::uint16_t word = 0;
  Stop stop;  ///< for `stopped`
};

enum class Pause : std::uint8_t {
  stopped,  ///< the machine's own stop: `Paused::stop`
  cycle,
  address,
  port,
  interrupt,
  register_written,
};

/// Where `run_until` is to pause besides the machine's own stops. A condition, when given, is
/// asked only at the addresses and events named here, never at every instruction.
struct Until {
  std::uint64_t cycle = UINT64_MAX;            ///< the first boundary at or after this cycle
  std::bitset<isa::kMemorySize> addresses;     ///< a boundary whose PC is one of these
  std::bitset<256> ports;                      ///< an OUTPUT to one of these ports has executed
  std::bitset<isa::kRegisterCount> registers;  ///< an instruction writing one of these has executed
  bool interrupt = false;                      ///< an interrupt entry has been made
  /// Asked with the pause it would make; false runs on.
  std::function<bool(Pause)> condition;
};

struct Paused {
  Pause why = Pause::stopped;
  Stop stop;  ///< for `stopped`
};

/// The processor with its program, input ports and interrupt line, from reset at cycle 0.
class Machine {
 public:
  Machine(const image::Words& program, const Stimulus& stimulus, const Limits& limits);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  void set_output_sink(OutputSink* sink);

  /// Exactly one instruction (one pass of a waiting self-jump included) or one interrupt entry;
  /// or none, and the stop, when the machine stops here. A stopped machine stays where it is.
  Step step();
  /// Steps until the first boundary after this one at which the machine stops or `until` holds;
  /// a self-jump waiting for an interrupt is jumped over (Limits::fast_forward). Where several
  /// hold at one boundary, the first of: the stop, the entry, the port, the register, the cycle,
  /// the address.
  Paused run_until(const Until& until = {});

  /// Puts `state` in place of the state at this boundary, as a debugger's user edits it: the run
  /// goes on from the changed state, and the history after this boundary is forgotten (before
  /// it, the run was the same).
  void change(const State& state);
  /// Forgets the history after `cycle` (for a debugger that undoes a change made after it by
  /// going back before it): running on from there records the run anew.
  void forget_after(std::uint64_t cycle);

  Snapshot snapshot() const;
  void restore(const Snapshot& snapshot);
  /// Goes back (or forward) to the boundary at or before `cycle` of this run, found by restoring
  /// the history's nearest snapshot and running on, the outputs on the way not reported again.
  /// Gives the cycle reached, which is `cycle`'s boundary unless the run stops earlier. Without
  /// a history (Limits::history_interval 0) the machine stays where it is.
  std::uint64_t back_to(std::uint64_t cycle);

  const State& state() const { return state_; }
  std::uint64_t cycle() const { return cycle_; }
  /// Whether a request raised up to this boundary waits to be taken.
  bool irq_pending() const;
  /// When the machine waits in a self-jump for a request: the boundary where the wait ends
  /// (the request seen, or the cycle limit); otherwise the current cycle.
  std::uint64_t wait_end() const;
  const image::Words& program() const { return program_; }
  const isa::Instruction& instruction_at(std::uint8_t address) const { return decoded_[address]; }
  /// The address of the instruction that the latest port or register pause of `run_until` came
  /// after (and that its condition is asked about).
  std::uint8_t last_address() const { return last_address_; }
  /// The value INPUT would read from `port` next.
  std::uint8_t next_input(std::uint8_t port) const;
  /// The last value an OUTPUT wrote to `port`, or -1 when none has yet.
  int last_output(std::uint8_t port) const { return outputs_[port]; }
  /// Bytes the history holds.
  std::size_t history_bytes() const;

 private:
  class History;
  /// An instruction as the loop runs it.
  struct alignas(8) Op {
    std::uint8_t kind = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t value = 0;
    std::uint8_t when = 0;  ///< for JUMP, CALL, RETURN: bit (2 × Z + C) set where it happens
  };

  bool interrupt_can_come() const;
  bool waiting() const;
  void absorb();
  std::uint64_t next_raise() const;
  std::uint64_t horizon(std::uint64_t target) const;
  void set_traps(const Until& until);
  std::uint8_t read_port(std::uint8_t number);
  bool execute_plain(const Op& op, State& s, std::uint64_t cycle, std::uint8_t& next);
  /// Runs until PC reaches a trap or something only `step` does, a boundary at or after
  /// `target`, or an interrupt entry when `watch_entry`.
  void run_fast(std::uint64_t target, bool watch_entry);
  void record();

  image::Words program_;
  Limits limits_;
  OutputSink* sink_ = nullptr;
  State state_;
  std::uint64_t cycle_ = 0;
  int stack_limit_ = 0;
  std::uint64_t limit_start_ = 0;  ///< an instruction starting here or later would end too late
  std::uint8_t last_address_ = 0;

  // The input ports: each listed port's values and cursor; other ports read 00.
  std::vector<std::vector<std::uint8_t>> port_values_;
  std::array<std::int16_t, 256> port_index_{};  ///< into port_values_ and ports_, or -1
  struct Port {
    const std::uint8_t* values;
    std::uint32_t last;  ///< the index of the last value, which repeats
    std::uint32_t next;
  };
  std::vector<Port> ports_;
  std::array<std::int16_t, 256> outputs_{};

  // The interrupt line: requests raised so far merge into one pending request.
  std::vector<std::uint64_t> requests_;
  std::uint64_t every_ = 0;
  std::uint32_t next_request_ = 0;
  std::uint64_t next_periodic_ = UINT64_MAX;
  bool pending_ = false;

  std::array<isa::Instruction, isa::kMemorySize> decoded_{};
  std::array<Op, isa::kMemorySize> ops_{};
  /// ops_ with the traps of the current pause, twice over: a block may run on past FF.
  std::array<Op, 2 * isa::kMemorySize> fast_ops_{};
  /// Straight instructions (no change of flow, no trap) in fast_ops_ from each address on.
  std::array<std::uint8_t, isa::kMemorySize> straight_{};
  std::array<void*, 2 * isa::kMemorySize> codes_{};  ///< where the fast loop's code of each is
  bool codes_stale_ = true;
  std::unique_ptr<History> history_;
};

}  // namespace rovan::sim
