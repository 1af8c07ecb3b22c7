#pragma once

// The simulator's loop as it was before the resumable machine, kept unchanged for bench/run
// only: the loop bench times it against the machine in alternation.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "isa/instruction.h"
#include "isa/limits.h"

namespace rovan::previous_sim {

/// Program memory as the machine sees it: word i at address i.
using Program = std::array<std::uint16_t, isa::kMemorySize>;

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
};

struct Limits {
  std::uint64_t max_cycles = 10'000'000;   ///< nothing runs that would end after this cycle
  int stack_depth = isa::kCallStackDepth;  ///< 0 to 256
  /// Jump over the iterations of a self-jump that waits for a later interrupt. Switched off to
  /// see every iteration (in a trace) or to check that it changes no count.
  bool fast_forward = true;
};

/// Receives what a run does. Output is always reported; the per-instruction calls only when
/// `wants_steps` is true, so a plain run pays nothing for them.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void output(std::uint64_t cycle, std::uint8_t port, std::uint8_t value) = 0;
  /// Before an instruction executes; not called for the interrupt entry.
  virtual void instruction(std::uint64_t /*cycle*/, std::uint8_t /*address*/,
                           std::uint16_t /*word*/, const isa::Instruction& /*decoded*/) {}
  /// Before an interrupt entry starts at `cycle`, pushing `pushed`.
  virtual void interrupt(std::uint64_t /*cycle*/, std::uint8_t /*pushed*/) {}
  /// After an instruction or the interrupt entry: the state at the boundary `cycle`, and whether
  /// a request raised up to that cycle waits to be taken.
  virtual void boundary(std::uint64_t /*cycle*/, const State& /*state*/, bool /*irq_pending*/) {}
  bool wants_steps = false;
};

/// Runs the program from `state` (a default State is the reset) at cycle 0 until it halts,
/// faults or reaches the cycle limit. `state` ends as the machine stood when the run stopped: a
/// refused instruction or interrupt entry has changed nothing.
Stop run(const Program& program, const Stimulus& stimulus, const Limits& limits, Observer& observer,
         State& state);

}  // namespace rovan::previous_sim
