/*
 * Builds test programs and runs them to their stop. The `word` helpers pack one instruction each
 * through `isa::encode_word`, and `program_of` lays blocks of words into a 256-word image.
 * `run_program` builds a Machine, swaps the given State into its snapshot, attaches a Recorder,
 * then runs and packs the stop, final state and recorded outputs into an Outcome.
 */
#pragma once

// Programs for the machine tests, built word by word through the instruction set's encoder.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "isa/instruction.h"
#include "sim/machine.h"

namespace rovan::sim::testing {

namespace word {
using isa::Condition;
using isa::Operation;

// Each field is narrowed to uint8_t, so out-of-range arguments keep only their low byte: 0x110
// becomes 0x10.
inline std::uint16_t of(Operation operation, Condition condition, unsigned x, unsigned y,
                        unsigned value, bool register_form) {
  return isa::encode_word({operation, condition, static_cast<std::uint8_t>(x),
                           static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(value),
                           register_form});
}
// The constant `kk` travels in the value field, with `y` zero and the register flag clear.
inline std::uint16_t constant_form(Operation operation, unsigned x, unsigned kk) {
  return of(operation, Condition::always, x, 0, kk, false);
}
// The second register `y` carries the operand, and the value field stays zero.
inline std::uint16_t register_form(Operation operation, unsigned x, unsigned y) {
  return of(operation, Condition::always, x, y, 0, true);
}
inline std::uint16_t load(unsigned x, unsigned kk) {
  return constant_form(Operation::load, x, kk);
}
inline std::uint16_t add(unsigned x, unsigned kk) {
  return constant_form(Operation::add, x, kk);
}
inline std::uint16_t addcy(unsigned x, unsigned kk) {
  return constant_form(Operation::addcy, x, kk);
}
// Shifts and rotates name only `x`, so `y` and the value are both zero.
inline std::uint16_t shift(Operation operation, unsigned x) {
  return of(operation, Condition::always, x, 0, 0, false);
}
// The port number `pp` goes in the constant slot, like an immediate operand.
inline std::uint16_t input(unsigned x, unsigned pp) {
  return constant_form(Operation::input, x, pp);
}
inline std::uint16_t input_at(unsigned x, unsigned y) {
  return register_form(Operation::input, x, y);
}
inline std::uint16_t output(unsigned x, unsigned pp) {
  return constant_form(Operation::output, x, pp);
}
inline std::uint16_t output_at(unsigned x, unsigned y) {
  return register_form(Operation::output, x, y);
}
// The target address rides in the value field, so only its low byte survives.
inline std::uint16_t jump_if(Condition f, unsigned aa) {
  return of(Operation::jump, f, 0, 0, aa, false);
}
inline std::uint16_t jump(unsigned aa) {
  return jump_if(Condition::always, aa);
}
inline std::uint16_t call_if(Condition f, unsigned aa) {
  return of(Operation::call, f, 0, 0, aa, false);
}
inline std::uint16_t call(unsigned aa) {
  return call_if(Condition::always, aa);
}
inline std::uint16_t return_if(Condition f) {
  return of(Operation::return_, f, 0, 0, 0, false);
}
// These are namespace-scope inline constants, encoded once during static initialization.
inline const std::uint16_t kReturn = return_if(Condition::always);
inline const std::uint16_t kReturniEnable =
    of(Operation::returni_enable, Condition::always, 0, 0, 0, false);
inline const std::uint16_t kReturniDisable =
    of(Operation::returni_disable, Condition::always, 0, 0, 0, false);
inline const std::uint16_t kEnable =
    of(Operation::enable_interrupt, Condition::always, 0, 0, 0, false);
inline const std::uint16_t kDisable =
    of(Operation::disable_interrupt, Condition::always, 0, 0, 0, false);
}  // namespace word

/// Words placed from an address on: {{0x00, {w, w}}, {0xFF, {w}}}.
inline image::Words program_of(
    std::initializer_list<std::pair<unsigned, std::vector<std::uint16_t>>> blocks) {
  // Value-initialized, so every address no block names holds word 0.
  image::Words program{};
  for (const auto& [start, words] : blocks)
    for (std::size_t i = 0; i < words.size(); ++i)
      program[(start + i) & 0xFF] = words[i];
  return program;
}

/// Records the outputs of a run.
class Recorder : public OutputSink {
 public:
  // Appends in call order, so `outputs` lists writes in the order the machine made them.
  void output(std::uint64_t cycle, std::uint8_t port, std::uint8_t value) override {
    outputs.emplace_back(cycle, port, value);
  }
  std::vector<std::tuple<std::uint64_t, unsigned, unsigned>> outputs;
};

struct Outcome {
  Stop stop;
  State state;
  std::vector<std::tuple<std::uint64_t, unsigned, unsigned>> outputs;
};

/// A run from `state` at cycle 0 (a default State is the reset) to its stop; stepped one
/// instruction at a time without fast_forward.
inline Outcome run_program(const image::Words& program, const Stimulus& stimulus = {},
                           Limits limits = {}, const State& state = {}) {
  Recorder recorder;
  Machine machine(program, stimulus, limits);
  // Only the state is replaced. The rest of the freshly constructed snapshot is restored
  // unchanged.
  Snapshot start = machine.snapshot();
  start.state = state;
  machine.restore(start);
  // The sink is attached after the restore, so only outputs from the run itself are recorded.
  machine.set_output_sink(&recorder);
  Stop stop;
  // `fast_forward` picks between a single `run_until` and a loop of single steps that ends on a
  // stopped step.
  if (limits.fast_forward) {
    stop = machine.run_until().stop;
  } else {
    for (Step step = machine.step(); step.kind != Step::Kind::stopped; step = machine.step()) {
    }
    stop = machine.step().stop;
  }
  return {stop, machine.state(), recorder.outputs};
}

}  // namespace rovan::sim::testing
