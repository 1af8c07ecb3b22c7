#include "sim/machine.h"

#include <algorithm>
#include <limits>

namespace rovan::sim {

namespace {

using isa::Condition;
using isa::Instruction;
using isa::Operation;

constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

/// The values each port still has to give; a port at its last value keeps giving it.
class InputPorts {
 public:
  explicit InputPorts(const Stimulus& stimulus) {
    for (const auto& [port, values] : stimulus.inputs) {
      ports_[port].values = values.data();
      ports_[port].count = values.size();
    }
  }

  std::uint8_t read(std::uint8_t number) {
    Port& port = ports_[number];
    if (port.count == 0)
      return 0;
    const std::uint8_t value = port.values[port.next];
    if (port.next + 1 < port.count)
      ++port.next;
    return value;
  }

 private:
  struct Port {
    const std::uint8_t* values = nullptr;
    std::size_t count = 0;
    std::size_t next = 0;
  };
  std::array<Port, 256> ports_{};
};

/// The interrupt input: requests raised so far merge into one pending request.
class InterruptLine {
 public:
  explicit InterruptLine(const Stimulus& stimulus)
      : times_(stimulus.interrupts), every_(stimulus.interrupt_every), every_next_(every_) {
    std::sort(times_.begin(), times_.end());
    if (every_ == 0)
      every_next_ = kNever;
  }

  /// Takes in every request raised at or before `cycle`.
  void absorb(std::uint64_t cycle) {
    while (next_ < times_.size() && times_[next_] <= cycle) {
      pending_ = true;
      ++next_;
    }
    if (every_next_ <= cycle) {
      pending_ = true;
      const std::uint64_t periods = cycle / every_ + 1;
      every_next_ = periods > kNever / every_ ? kNever : periods * every_;
    }
  }

  /// The cycle of the next request not yet taken in, or kNever.
  std::uint64_t next_raise() const {
    const std::uint64_t listed = next_ < times_.size() ? times_[next_] : kNever;
    return std::min(listed, every_next_);
  }

  bool pending() const { return pending_; }
  void clear() { pending_ = false; }

 private:
  std::vector<std::uint64_t> times_;
  std::size_t next_ = 0;
  std::uint64_t every_;
  std::uint64_t every_next_;
  bool pending_ = false;
};

bool holds(Condition condition, const State& state) {
  switch (condition) {
    case Condition::always:
      return true;
    case Condition::z:
      return state.z;
    case Condition::nz:
      return !state.z;
    case Condition::c:
      return state.c;
    case Condition::nc:
      return !state.c;
  }
  return false;
}

/// The first boundary at or after `cycle`, counted from the boundary `from`.
std::uint64_t boundary_at_or_after(std::uint64_t from, std::uint64_t cycle) {
  if (cycle <= from)
    return from;
  const std::uint64_t distance = cycle - from;
  return from + distance + (distance & 1);
}

class Machine {
 public:
  Machine(const Program& program, const Stimulus& stimulus, const Limits& limits,
          Observer& observer, State& state)
      : program_(program),
        limits_(limits),
        observer_(observer),
        state_(state),
        ports_(stimulus),
        interrupts_(stimulus) {
    for (std::size_t address = 0; address < program.size(); ++address)
      decoded_[address] = isa::decode_word(program[address]);
    stack_limit_ = std::clamp(limits.stack_depth, 0, static_cast<int>(state.stack.size()));
    // An instruction starting at this cycle or later would end after the limit.
    limit_start_ = limits.max_cycles >= 1 ? limits.max_cycles - 1 : 0;
  }

  template <bool Steps>
  Stop run();

 private:
  /// Whether the instruction at PC stops the run instead of running: the trace shows only what
  /// ran.
  bool refused(const Instruction& in, const State& s) const;
  bool halts_here(const Instruction& in, const State& s) const;
  bool interrupt_can_come(const State& s) const {
    return s.ie && (interrupts_.pending() || interrupts_.next_raise() != kNever);
  }

  const Program& program_;
  const Limits& limits_;
  Observer& observer_;
  State& state_;
  InputPorts ports_;
  InterruptLine interrupts_;
  std::array<Instruction, 256> decoded_{};
  int stack_limit_ = 0;
  std::uint64_t limit_start_ = 0;
};

bool Machine::halts_here(const Instruction& in, const State& s) const {
  return in.operation == Operation::jump && in.condition == Condition::always && in.value == s.pc &&
         !interrupt_can_come(s);
}

bool Machine::refused(const Instruction& in, const State& s) const {
  switch (in.operation) {
    case Operation::invalid:
      return true;
    case Operation::jump:
      return halts_here(in, s);
    case Operation::call:
      return holds(in.condition, s) && s.stack_depth >= stack_limit_;
    case Operation::return_:
      return holds(in.condition, s) && s.stack_depth == 0;
    case Operation::returni_enable:
    case Operation::returni_disable:
      return s.stack_depth == 0;
    default:
      return false;
  }
}

template <bool Steps>
Stop Machine::run() {
  // Work on a local copy so the hot loop keeps it in registers; written back on every stop.
  State s = state_;
  std::uint64_t cycle = 0;
  // Below this cycle no request arrives and the limit is far: the loop checks nothing else.
  std::uint64_t horizon = 0;
  const auto stop = [&](StopReason reason, std::uint16_t word = 0) {
    state_ = s;
    return Stop{reason, cycle, word};
  };

  for (;;) {
    if (cycle >= horizon) [[unlikely]] {
      interrupts_.absorb(cycle);
      if (interrupts_.pending() && s.ie) {
        if (cycle >= limit_start_)
          return stop(StopReason::cycle_limit);
        if (s.stack_depth >= stack_limit_)
          return stop(StopReason::stack_full);
        s.stack[s.stack_depth++] = s.pc;
        s.saved_z = s.z;
        s.saved_c = s.c;
        s.ie = false;
        interrupts_.clear();
        s.pc = 0xFF;
        cycle += 2;
        if constexpr (Steps)
          observer_.boundary(cycle, s);
        continue;
      }
      horizon = std::min(interrupts_.next_raise(), limit_start_);
      if (cycle >= limit_start_) {
        if (halts_here(decoded_[s.pc], s))
          return stop(StopReason::halted);
        return stop(StopReason::cycle_limit);
      }
    }

    const Instruction& in = decoded_[s.pc];
    if constexpr (Steps) {
      if (!refused(in, s))
        observer_.instruction(cycle, s.pc, program_[s.pc], in);
    }
    std::uint8_t& x = s.registers[in.x];
    const std::uint8_t operand = in.register_form ? s.registers[in.y] : in.value;
    std::uint8_t next = static_cast<std::uint8_t>(s.pc + 1);

    switch (in.operation) {
      case Operation::load:
        x = operand;
        break;
      case Operation::and_:
        x &= operand;
        s.z = x == 0;
        s.c = false;
        break;
      case Operation::or_:
        x |= operand;
        s.z = x == 0;
        s.c = false;
        break;
      case Operation::xor_:
        x ^= operand;
        s.z = x == 0;
        s.c = false;
        break;
      case Operation::add:
      case Operation::addcy: {
        const unsigned carry_in = in.operation == Operation::addcy && s.c ? 1 : 0;
        const unsigned sum = unsigned{x} + operand + carry_in;
        x = static_cast<std::uint8_t>(sum);
        s.c = sum > 0xFF;
        s.z = x == 0;
        break;
      }
      case Operation::sub:
      case Operation::subcy: {
        const int borrow_in = in.operation == Operation::subcy && s.c ? 1 : 0;
        const int difference = int{x} - operand - borrow_in;
        x = static_cast<std::uint8_t>(difference);
        s.c = difference < 0;
        s.z = x == 0;
        break;
      }
      case Operation::sr0:
      case Operation::sr1:
      case Operation::srx:
      case Operation::sra:
      case Operation::rr: {
        unsigned top = 0;
        if (in.operation == Operation::sr1)
          top = 0x80;
        else if (in.operation == Operation::srx)
          top = x & 0x80;
        else if (in.operation == Operation::sra)
          top = s.c ? 0x80 : 0;
        else if (in.operation == Operation::rr)
          top = (x & 1) << 7;
        s.c = (x & 1) != 0;
        x = static_cast<std::uint8_t>((x >> 1) | top);
        s.z = x == 0;
        break;
      }
      case Operation::sl0:
      case Operation::sl1:
      case Operation::slx:
      case Operation::sla:
      case Operation::rl: {
        unsigned bottom = 0;
        if (in.operation == Operation::sl1)
          bottom = 1;
        else if (in.operation == Operation::slx)
          bottom = x & 1;
        else if (in.operation == Operation::sla)
          bottom = s.c ? 1 : 0;
        else if (in.operation == Operation::rl)
          bottom = x >> 7;
        s.c = (x & 0x80) != 0;
        x = static_cast<std::uint8_t>((x << 1) | bottom);
        s.z = x == 0;
        break;
      }
      case Operation::input:
        x = ports_.read(operand);
        break;
      case Operation::output:
        observer_.output(cycle, operand, x);
        break;
      case Operation::jump:
        if (!holds(in.condition, s))
          break;
        if (in.value == s.pc && in.condition == Condition::always) {
          if (!interrupt_can_come(s))
            return stop(StopReason::halted);
          if (limits_.fast_forward && !interrupts_.pending()) {
            // Nothing changes while the loop waits: go straight to the boundary where the
            // request is seen, or where the limit stops the run, whichever comes first.
            cycle = std::min(boundary_at_or_after(cycle, interrupts_.next_raise()),
                             boundary_at_or_after(cycle, limit_start_));
            horizon = cycle;
            continue;
          }
        }
        next = in.value;
        break;
      case Operation::call:
        if (!holds(in.condition, s))
          break;
        if (s.stack_depth >= stack_limit_)
          return stop(StopReason::stack_full);
        s.stack[s.stack_depth++] = next;
        next = in.value;
        break;
      case Operation::return_:
        if (!holds(in.condition, s))
          break;
        if (s.stack_depth == 0)
          return stop(StopReason::stack_empty);
        next = s.stack[--s.stack_depth];
        break;
      case Operation::returni_enable:
      case Operation::returni_disable:
        if (s.stack_depth == 0)
          return stop(StopReason::stack_empty);
        next = s.stack[--s.stack_depth];
        s.z = s.saved_z;
        s.c = s.saved_c;
        s.ie = in.operation == Operation::returni_enable;
        horizon = 0;  // a pending request may now be taken
        break;
      case Operation::enable_interrupt:
        s.ie = true;
        horizon = 0;
        break;
      case Operation::disable_interrupt:
        s.ie = false;
        break;
      case Operation::invalid:
        return stop(StopReason::not_an_instruction, program_[s.pc]);
    }
    s.pc = next;
    cycle += 2;
    if constexpr (Steps)
      observer_.boundary(cycle, s);
  }
}

}  // namespace

Stop run(const Program& program, const Stimulus& stimulus, const Limits& limits, Observer& observer,
         State& state) {
  Machine machine(program, stimulus, limits, observer, state);
  return observer.wants_steps ? machine.run<true>() : machine.run<false>();
}

}  // namespace rovan::sim
