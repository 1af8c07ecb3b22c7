#include "bench/previous/machine.h"

#include <algorithm>
#include <limits>

namespace rovan::previous_sim {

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

/// The first boundary at or after `cycle`, counted from the boundary `from`.
std::uint64_t boundary_at_or_after(std::uint64_t from, std::uint64_t cycle) {
  if (cycle <= from)
    return from;
  const std::uint64_t distance = cycle - from;
  return from + distance + (distance & 1);
}

/// What the hot loop dispatches on: each operand form its own case, so that every case is a few
/// machine instructions and the loop has one indirect branch per simulated instruction.
enum class Kind : std::uint8_t {
  load_k,
  load_r,
  and_k,
  and_r,
  or_k,
  or_r,
  xor_k,
  xor_r,
  add_k,
  add_r,
  addcy_k,
  addcy_r,
  sub_k,
  sub_r,
  subcy_k,
  subcy_r,
  sr0,
  sr1,
  srx,
  sra,
  rr,
  sl0,
  sl1,
  slx,
  sla,
  rl,
  input_k,
  input_r,
  output_k,
  output_r,
  jump,
  jump_self,  ///< an unconditional JUMP to its own address: a halt or a wait
  call,
  return_,
  returni_enable,
  returni_disable,
  enable_interrupt,
  disable_interrupt,
  invalid,
};

struct Op {
  Kind kind = Kind::invalid;
  std::uint8_t x = 0;
  std::uint8_t y = 0;
  std::uint8_t value = 0;
  /// For JUMP, CALL and RETURN: bit (2 × Z + C) is set for the flag states where it happens.
  std::uint8_t when = 0;
};

std::uint8_t flag_mask(Condition condition) {
  switch (condition) {
    case Condition::always:
      return 0b1111;
    case Condition::z:
      return 0b1100;
    case Condition::nz:
      return 0b0011;
    case Condition::c:
      return 0b1010;
    case Condition::nc:
      return 0b0101;
  }
  return 0;
}

bool happens(const Op& op, const State& s) {
  return (op.when >> (unsigned{s.z} * 2 + unsigned{s.c})) & 1;
}

// kind_of counts on the two enumerations listing these groups in the same order.
static_assert(static_cast<unsigned>(Operation::subcy) * 2 + 1 ==
              static_cast<unsigned>(Kind::subcy_r));
static_assert(static_cast<unsigned>(Operation::rl) - static_cast<unsigned>(Operation::sr0) ==
              static_cast<unsigned>(Kind::rl) - static_cast<unsigned>(Kind::sr0));

/// The case of an operation in one operand form; jump_self is told apart by its address.
constexpr Kind kind_of(Operation operation, bool register_form) {
  const auto index = static_cast<unsigned>(operation);
  if (operation <= Operation::subcy)
    return static_cast<Kind>(index * 2 + (register_form ? 1 : 0));
  if (operation <= Operation::rl)
    return static_cast<Kind>(static_cast<unsigned>(Kind::sr0) + index -
                             static_cast<unsigned>(Operation::sr0));
  switch (operation) {
    case Operation::input:
      return register_form ? Kind::input_r : Kind::input_k;
    case Operation::output:
      return register_form ? Kind::output_r : Kind::output_k;
    case Operation::jump:
      return Kind::jump;
    case Operation::call:
      return Kind::call;
    case Operation::return_:
      return Kind::return_;
    case Operation::returni_enable:
      return Kind::returni_enable;
    case Operation::returni_disable:
      return Kind::returni_disable;
    case Operation::enable_interrupt:
      return Kind::enable_interrupt;
    case Operation::disable_interrupt:
      return Kind::disable_interrupt;
    default:
      return Kind::invalid;
  }
}

/// Every operand form of every row of the instruction set has a case of its own, and every case
/// but jump_self serves one: a row added to the table fails here until the loop can run it.
constexpr bool dispatch_covers_the_instruction_set() {
  std::array<bool, static_cast<std::size_t>(Kind::invalid)> taken{};
  std::size_t forms = 0;
  for (const isa::InstructionRow& row : isa::kInstructionSet) {
    for (const bool register_form : {false, true}) {
      if (register_form && !isa::has_register_form(row.form))
        continue;
      const Kind kind = kind_of(row.operation, register_form);
      if (kind == Kind::invalid || kind == Kind::jump_self || taken[static_cast<std::size_t>(kind)])
        return false;
      taken[static_cast<std::size_t>(kind)] = true;
      ++forms;
    }
  }
  return forms + 1 == taken.size();
}
static_assert(dispatch_covers_the_instruction_set());

/// kind_of for every operation, `invalid` included, in its two operand forms.
constexpr auto kKinds = [] {
  std::array<Kind, 2 * (static_cast<std::size_t>(Operation::invalid) + 1)> kinds{};
  for (std::size_t i = 0; i < kinds.size(); ++i)
    kinds[i] = kind_of(static_cast<Operation>(i / 2), i % 2 == 1);
  return kinds;
}();

Op op_of(const Instruction& in, std::uint8_t address) {
  const std::size_t operation = std::min(static_cast<std::size_t>(in.operation),
                                         static_cast<std::size_t>(Operation::invalid));
  Op op{kKinds[2 * operation + (in.register_form ? 1 : 0)], in.x, in.y, in.value,
        flag_mask(in.condition)};
  if (op.kind == Kind::jump && in.condition == Condition::always && in.value == address)
    op.kind = Kind::jump_self;
  return op;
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
    for (std::size_t address = 0; address < program.size(); ++address) {
      decoded_[address] = isa::decode_word(program[address]);
      ops_[address] = op_of(decoded_[address], static_cast<std::uint8_t>(address));
    }
    stack_limit_ = std::clamp(limits.stack_depth, 0, static_cast<int>(state.stack.size()));
    // An instruction starting at this cycle or later would end after the limit.
    limit_start_ = limits.max_cycles >= 1 ? limits.max_cycles - 1 : 0;
  }

  template <bool Steps>
  Stop run();

 private:
  /// Whether the instruction at PC stops the run instead of running: the trace shows only what
  /// ran.
  bool refused(const Op& op, const State& s) const;
  bool halts_here(const Op& op, const State& s) const {
    return op.kind == Kind::jump_self && !interrupt_can_come(s);
  }
  /// Taking in the requests up to `cycle` early changes nothing: the run takes them in there.
  void report_boundary(std::uint64_t cycle, const State& s) {
    interrupts_.absorb(cycle);
    observer_.boundary(cycle, s, interrupts_.pending());
  }
  bool interrupt_can_come(const State& s) const {
    return s.ie && (interrupts_.pending() || interrupts_.next_raise() != kNever);
  }

  const Program& program_;
  const Limits& limits_;
  Observer& observer_;
  State& state_;
  InputPorts ports_;
  InterruptLine interrupts_;
  std::array<Instruction, isa::kMemorySize> decoded_{};
  std::array<Op, isa::kMemorySize> ops_{};
  int stack_limit_ = 0;
  std::uint64_t limit_start_ = 0;
};

bool Machine::refused(const Op& op, const State& s) const {
  switch (op.kind) {
    case Kind::invalid:
      return true;
    case Kind::jump_self:
      return halts_here(op, s);
    case Kind::call:
      return happens(op, s) && s.stack_depth >= stack_limit_;
    case Kind::return_:
      return happens(op, s) && s.stack_depth == 0;
    case Kind::returni_enable:
    case Kind::returni_disable:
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
        if constexpr (Steps)
          observer_.interrupt(cycle, s.pc);
        s.stack[s.stack_depth++] = s.pc;
        s.saved_z = s.z;
        s.saved_c = s.c;
        s.ie = false;
        interrupts_.clear();
        s.pc = 0xFF;
        cycle += 2;
        if constexpr (Steps)
          report_boundary(cycle, s);
        continue;
      }
      horizon = std::min(interrupts_.next_raise(), limit_start_);
      if (cycle >= limit_start_) {
        if (halts_here(ops_[s.pc], s))
          return stop(StopReason::halted);
        return stop(StopReason::cycle_limit);
      }
    }

    const Op op = ops_[s.pc];
    if constexpr (Steps) {
      if (!refused(op, s))
        observer_.instruction(cycle, s.pc, program_[s.pc], decoded_[s.pc]);
    }
    std::uint8_t& x = s.registers[op.x];
    const std::uint8_t y = s.registers[op.y];
    auto next = static_cast<std::uint8_t>(s.pc + 1);
    const auto logic = [&](unsigned result) {
      x = static_cast<std::uint8_t>(result);
      s.z = x == 0;
      s.c = false;
    };
    const auto add = [&](unsigned operand, unsigned carry) {
      const unsigned sum = unsigned{x} + operand + carry;
      x = static_cast<std::uint8_t>(sum);
      s.c = sum > 0xFF;
      s.z = x == 0;
    };
    const auto subtract = [&](int operand, int borrow) {
      const int difference = int{x} - operand - borrow;
      x = static_cast<std::uint8_t>(difference);
      s.c = difference < 0;
      s.z = x == 0;
    };
    const auto shift_right = [&](unsigned top) {
      s.c = (x & 1) != 0;
      x = static_cast<std::uint8_t>((x >> 1) | top);
      s.z = x == 0;
    };
    const auto shift_left = [&](unsigned bottom) {
      s.c = (x & 0x80) != 0;
      x = static_cast<std::uint8_t>((x << 1) | bottom);
      s.z = x == 0;
    };

    switch (op.kind) {
      case Kind::load_k:
        x = op.value;
        break;
      case Kind::load_r:
        x = y;
        break;
      case Kind::and_k:
        logic(x & op.value);
        break;
      case Kind::and_r:
        logic(x & y);
        break;
      case Kind::or_k:
        logic(x | op.value);
        break;
      case Kind::or_r:
        logic(x | y);
        break;
      case Kind::xor_k:
        logic(x ^ op.value);
        break;
      case Kind::xor_r:
        logic(x ^ y);
        break;
      case Kind::add_k:
        add(op.value, 0);
        break;
      case Kind::add_r:
        add(y, 0);
        break;
      case Kind::addcy_k:
        add(op.value, s.c);
        break;
      case Kind::addcy_r:
        add(y, s.c);
        break;
      case Kind::sub_k:
        subtract(op.value, 0);
        break;
      case Kind::sub_r:
        subtract(y, 0);
        break;
      case Kind::subcy_k:
        subtract(op.value, s.c);
        break;
      case Kind::subcy_r:
        subtract(y, s.c);
        break;
      case Kind::sr0:
        shift_right(0);
        break;
      case Kind::sr1:
        shift_right(0x80);
        break;
      case Kind::srx:
        shift_right(x & 0x80);
        break;
      case Kind::sra:
        shift_right(s.c ? 0x80 : 0);
        break;
      case Kind::rr:
        shift_right((x & 1) << 7);
        break;
      case Kind::sl0:
        shift_left(0);
        break;
      case Kind::sl1:
        shift_left(1);
        break;
      case Kind::slx:
        shift_left(x & 1);
        break;
      case Kind::sla:
        shift_left(s.c ? 1 : 0);
        break;
      case Kind::rl:
        shift_left(x >> 7);
        break;
      case Kind::input_k:
        x = ports_.read(op.value);
        break;
      case Kind::input_r:
        x = ports_.read(y);
        break;
      case Kind::output_k:
        observer_.output(cycle, op.value, x);
        break;
      case Kind::output_r:
        observer_.output(cycle, y, x);
        break;
      case Kind::jump:
        if (happens(op, s))
          next = op.value;
        break;
      case Kind::jump_self:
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
        next = op.value;
        break;
      case Kind::call:
        if (!happens(op, s))
          break;
        if (s.stack_depth >= stack_limit_)
          return stop(StopReason::stack_full);
        s.stack[s.stack_depth++] = next;
        next = op.value;
        break;
      case Kind::return_:
        if (!happens(op, s))
          break;
        if (s.stack_depth == 0)
          return stop(StopReason::stack_empty);
        next = s.stack[--s.stack_depth];
        break;
      case Kind::returni_enable:
      case Kind::returni_disable:
        if (s.stack_depth == 0)
          return stop(StopReason::stack_empty);
        next = s.stack[--s.stack_depth];
        s.z = s.saved_z;
        s.c = s.saved_c;
        s.ie = op.kind == Kind::returni_enable;
        horizon = 0;  // a pending request may now be taken
        break;
      case Kind::enable_interrupt:
        s.ie = true;
        horizon = 0;
        break;
      case Kind::disable_interrupt:
        s.ie = false;
        break;
      case Kind::invalid:
        return stop(StopReason::not_an_instruction, program_[s.pc]);
    }
    s.pc = next;
    cycle += 2;
    if constexpr (Steps)
      report_boundary(cycle, s);
  }
}

}  // namespace

Stop run(const Program& program, const Stimulus& stimulus, const Limits& limits, Observer& observer,
         State& state) {
  Machine machine(program, stimulus, limits, observer, state);
  return observer.wants_steps ? machine.run<true>() : machine.run<false>();
}

}  // namespace rovan::previous_sim
