#pragma once

// Generated runs for the machine's properties, shared by the unit tests and the fuzz target:
// programs drawn from the instruction set's table (every row in each operand form and under each
// flag test equally often), input ports, interrupt requests and limits; and the checks that the
// ways of driving the machine agree with stepping it one instruction at a time.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "isa/instruction.h"
#include "sim/machine.h"

namespace rovan::sim::testing {

/// One kind of instruction: a row of the instruction set with an operand form and a flag test.
struct DrawnKind {
  isa::Operation operation;
  bool register_form;
  isa::Condition condition;
};

inline const std::vector<DrawnKind>& drawn_kinds() {
  static const std::vector<DrawnKind> kinds = [] {
    std::vector<DrawnKind> all;
    constexpr isa::Condition kTests[] = {isa::Condition::always, isa::Condition::z,
                                         isa::Condition::nz, isa::Condition::c, isa::Condition::nc};
    for (const isa::InstructionRow& row : isa::kInstructionSet)
      for (const bool register_form : {false, true}) {
        if (register_form && !isa::has_register_form(row.form))
          continue;
        for (const isa::Condition condition : kTests)
          if (condition == isa::Condition::always || isa::has_condition(row.form))
            all.push_back({row.operation, register_form, condition});
      }
    return all;
  }();
  return kinds;
}

struct GeneratedRun {
  image::Words program{};
  Stimulus stimulus;
  Limits limits;
};

/// A run drawn by `pick(n)`, a number below n from any source of randomness.
template <typename Pick>
GeneratedRun generate_run(Pick pick) {
  GeneratedRun run;
  const auto& kinds = drawn_kinds();
  const unsigned ports = pick(4) == 0 ? 0xFF : 0x07;
  for (unsigned address = 0; address < 256; ++address) {
    const unsigned roll = pick(1000);
    std::uint16_t word = 0;
    if (roll < 3) {
      word = static_cast<std::uint16_t>(0xF000 | pick(0x1000));  // mostly not an instruction
    } else if (roll < 40) {
      word = static_cast<std::uint16_t>(0x8100 | address);  // a halt, or a wait for a request
    } else if (roll < 70) {
      word = 0x8030;  // interrupts on again, so that requests keep being taken
    } else {
      // Returns are drawn less often: from an empty stack they end the run at once.
      const DrawnKind* drawn = nullptr;
      for (int tries = 0; tries < 4; ++tries) {
        drawn = &kinds[pick(static_cast<unsigned>(kinds.size()))];
        if (drawn->operation != isa::Operation::return_ &&
            drawn->operation != isa::Operation::returni_enable &&
            drawn->operation != isa::Operation::returni_disable)
          break;
      }
      const DrawnKind& kind = *drawn;
      isa::Instruction in;
      in.operation = kind.operation;
      in.register_form = kind.register_form;
      in.condition = kind.condition;
      in.x = static_cast<std::uint8_t>(pick(16));
      in.y = static_cast<std::uint8_t>(pick(16));
      in.value = static_cast<std::uint8_t>(pick(256));
      if (kind.operation == isa::Operation::input || kind.operation == isa::Operation::output)
        in.value = static_cast<std::uint8_t>(in.value & ports);
      word = isa::encode_word(in);
    }
    run.program[address] = word;
  }
  if (pick(4) != 0)
    run.program[0xFF] = static_cast<std::uint16_t>(0x8100 | (0xC0 + pick(0x30)));
  if (pick(2) == 0)
    run.program[pick(3)] = 0x8030;

  for (unsigned port = 0; port < 8; ++port) {
    if (pick(3) == 0)
      continue;
    std::vector<std::uint8_t>& values = run.stimulus.inputs[static_cast<std::uint8_t>(port)];
    for (unsigned n = 1 + pick(5); n > 0; --n)
      values.push_back(static_cast<std::uint8_t>(pick(256)));
  }
  const unsigned limit = pick(5) == 0 ? pick(40) : 200 + pick(6000);
  for (unsigned n = pick(12); n > 0; --n) {
    const unsigned at = pick(limit + 40);
    run.stimulus.interrupts.push_back(at);
    if (pick(3) == 0)
      run.stimulus.interrupts.push_back(at + 1);
  }
  if (pick(4) == 0)
    run.stimulus.interrupt_every = 1 + pick(300);
  static const int kDepths[] = {0, 2, 15, 15, 15, 15};
  run.limits.max_cycles = limit;
  run.limits.stack_depth = kDepths[pick(6)];
  run.limits.history_interval = 1 + pick(64);
  return run;
}

/// What stepping from reset saw: the snapshot at every boundary (all boundaries are even, so
/// boundary c is at index c / 2), and the stop.
struct Stepped {
  std::vector<Snapshot> boundaries;
  Stop stop;
};

inline Stepped step_from_reset(const GeneratedRun& run) {
  Machine machine(run.program, run.stimulus, run.limits);
  Stepped stepped;
  for (;;) {
    stepped.boundaries.push_back(machine.snapshot());
    const Step step = machine.step();
    if (step.kind == Step::Kind::stopped) {
      stepped.stop = step.stop;
      return stepped;
    }
  }
}

/// Where `run_until` should pause, found by stepping `machine` one instruction at a time and
/// looking after each step, asking `until.condition` at exactly the named places.
inline Paused search_by_steps(Machine& machine, const Until& until) {
  const auto holds = [&](Pause why) { return !until.condition || until.condition(why); };
  for (;;) {
    const Step step = machine.step();
    if (step.kind == Step::Kind::stopped)
      return {Pause::stopped, step.stop};
    if (step.kind == Step::Kind::interrupt) {
      if (until.interrupt && holds(Pause::interrupt))
        return {Pause::interrupt, {}};
    } else {
      const isa::Instruction& in = machine.instruction_at(step.address);
      if (in.operation == isa::Operation::output) {
        const std::uint8_t port = in.register_form ? machine.state().registers[in.y] : in.value;
        if (until.ports[port] && holds(Pause::port))
          return {Pause::port, {}};
      }
      const bool writes =
          in.operation <= isa::Operation::rl || in.operation == isa::Operation::input;
      if (writes && until.registers[in.x] && holds(Pause::register_written))
        return {Pause::register_written, {}};
    }
    if (machine.cycle() >= until.cycle)
      return {Pause::cycle, {}};
    if (until.addresses[machine.state().pc] && holds(Pause::address))
      return {Pause::address, {}};
  }
}

/// A pause drawn by `pick`: a cycle ahead of `from`, a few addresses, ports and registers, the
/// interrupt entry, and a condition on `*subject` (the machine being driven) and the pause it is
/// asked for that holds at about every other place it is asked, counting in `asked` how often it
/// is.
template <typename Pick>
Until generate_until(Pick pick, std::uint64_t from, const Machine* const& subject,
                     unsigned& asked) {
  Until until;
  if (pick(2) == 0)
    until.cycle = from + pick(3000);
  for (unsigned n = pick(4); n > 0; --n)
    until.addresses.set(pick(256));
  for (unsigned n = pick(3); n > 0; --n)
    until.ports.set(pick(8));
  for (unsigned n = pick(3); n > 0; --n)
    until.registers.set(pick(16));
  until.interrupt = pick(3) == 0;
  if (pick(2) == 0) {
    const unsigned bit = pick(8);
    until.condition = [&subject, &asked, bit](Pause why) {
      ++asked;
      const unsigned mixed = subject->state().registers[0] + static_cast<unsigned>(why) +
                             static_cast<unsigned>(subject->cycle() / 2);
      return (mixed >> (bit % 2)) % 2 == 0;
    };
  }
  return until;
}

inline std::string describe(const Snapshot& s) {
  std::string text = "cycle " + std::to_string(s.cycle) + " pc " + std::to_string(s.state.pc) +
                     " z " + std::to_string(s.state.z) + " c " + std::to_string(s.state.c) +
                     " ie " + std::to_string(s.state.ie) + " depth " +
                     std::to_string(s.state.stack_depth) + " pending " +
                     std::to_string(s.irq_pending) + " regs";
  for (const std::uint8_t r : s.state.registers)
    text += " " + std::to_string(r);
  return text;
}

/// Numbers drawn from a fuzz input's bytes, two at a time; zeros once they run out.
class BytePicker {
 public:
  BytePicker(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  unsigned operator()(unsigned below) {
    unsigned value = 0;
    for (int i = 0; i < 2; ++i)
      value = value << 8 | (next_ < size_ ? data_[next_++] : 0);
    return value % below;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
};

/// Collects the outputs a driven machine reports.
class OutputLog : public OutputSink {
 public:
  void output(std::uint64_t cycle, std::uint8_t port, std::uint8_t value) override {
    outputs.push_back({cycle, port, value});
  }
  struct Output {
    std::uint64_t cycle;
    std::uint8_t port, value;
    friend bool operator==(const Output&, const Output&) = default;
  };
  std::vector<Output> outputs;
};

/// Drives a machine with `commands` commands drawn by `pick` (a step, a run until a drawn pause,
/// a step back to a drawn cycle through the history, a restore of an earlier snapshot) and checks
/// each against stepping from reset: the machine stands at the same boundary in the same state,
/// reports the same outputs and stop, and pauses where a step-by-step search pauses, asking the
/// condition at the same places. Gives the first disagreement, or nothing.
template <typename Pick>
std::string drive_and_check(const GeneratedRun& run, Pick pick, unsigned commands) {
  const Stepped stepped = step_from_reset(run);
  OutputLog expected_log;
  {
    Machine reference(run.program, run.stimulus, run.limits);
    reference.set_output_sink(&expected_log);
    while (reference.step().kind != Step::Kind::stopped) {
    }
  }
  const auto outputs_between = [&](std::uint64_t from, std::uint64_t to) {
    std::vector<OutputLog::Output> between;
    for (const OutputLog::Output& o : expected_log.outputs)
      if (o.cycle >= from && o.cycle < to)
        between.push_back(o);
    return between;
  };

  Machine machine(run.program, run.stimulus, run.limits);
  OutputLog log;
  machine.set_output_sink(&log);
  Machine scratch(run.program, run.stimulus, run.limits);
  const Machine* subject = &machine;
  std::vector<Snapshot> kept;
  const std::uint64_t last = stepped.stop.cycle;

  for (unsigned command = 0; command < commands; ++command) {
    const std::uint64_t from = machine.cycle();
    const std::string at =
        "command " + std::to_string(command) + " from cycle " + std::to_string(from) + ": ";
    log.outputs.clear();
    bool forward = true;
    switch (pick(8)) {
      case 0:
      case 1:
      case 2: {
        const Step step = machine.step();
        if ((step.kind == Step::Kind::stopped) != (from == last))
          return at + "step stopped at the wrong place";
        if (step.kind == Step::Kind::stopped && !(step.stop == stepped.stop))
          return at + "step gave another stop";
        break;
      }
      case 3:
      case 4:
      case 5: {
        unsigned asked = 0;
        const Until until = generate_until(pick, from, subject, asked);
        scratch.restore(machine.snapshot());
        subject = &scratch;
        const Paused by_steps = search_by_steps(scratch, until);
        const unsigned asked_by_steps = asked;
        asked = 0;
        subject = &machine;
        const Paused paused = machine.run_until(until);
        if (paused.why != by_steps.why || !(paused.stop == by_steps.stop))
          return at + "run_until paused for another reason than the step-by-step search";
        if (!(machine.snapshot() == scratch.snapshot()))
          return at + "run_until paused at " + describe(machine.snapshot()) +
                 ", the step-by-step search at " + describe(scratch.snapshot());
        if (asked != asked_by_steps)
          return at + "the condition was asked " + std::to_string(asked) + " times, not " +
                 std::to_string(asked_by_steps);
        break;
      }
      case 6: {
        const std::uint64_t cycle = pick(static_cast<unsigned>(last + 8));
        const std::uint64_t reached = machine.back_to(cycle);
        if (reached != std::min(cycle & ~std::uint64_t{1}, last))
          return at + "back_to " + std::to_string(cycle) + " reached " + std::to_string(reached);
        forward = false;
        break;
      }
      default:
        if (!kept.empty() && pick(2) == 0) {
          machine.restore(kept[pick(static_cast<unsigned>(kept.size()))]);
          forward = false;
        } else {
          kept.push_back(machine.snapshot());
        }
        break;
    }
    const std::uint64_t cycle = machine.cycle();
    if (cycle > last || cycle % 2 != 0)
      return at + "the machine stands at cycle " + std::to_string(cycle);
    if (!(machine.snapshot() == stepped.boundaries[cycle / 2]))
      return at + "the machine stands at " + describe(machine.snapshot()) + ", stepping at " +
             describe(stepped.boundaries[cycle / 2]);
    if (forward && log.outputs != outputs_between(from, cycle))
      return at + "other outputs up to cycle " + std::to_string(cycle);
    if (!forward && !log.outputs.empty())
      return at + "going back reported outputs";
  }
  return {};
}

/// The machine fuzz target's work on one input: a run and 48 commands drawn from its bytes.
inline std::string check_machine_input(const std::uint8_t* data, std::size_t size) {
  BytePicker bytes(data, size);
  const auto pick = [&bytes](unsigned below) { return bytes(below); };
  const GeneratedRun run = generate_run(pick);
  return drive_and_check(run, pick, 48);
}

}  // namespace rovan::sim::testing
