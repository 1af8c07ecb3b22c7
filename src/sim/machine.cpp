#include "sim/machine.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "isa/machine.h"

namespace rovan::sim {

namespace {

using isa::Condition;
using isa::Instruction;
using isa::Operation;

constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
/// The cycles of every instruction and of an interrupt entry.
constexpr std::uint64_t kCycles = isa::kCyclesPerInstruction;

/// The first boundary at or after `cycle`, counted from the boundary `from`.
std::uint64_t boundary_at_or_after(std::uint64_t from, std::uint64_t cycle) {
  if (cycle <= from)
    return from;
  const std::uint64_t distance = cycle - from;
  if (distance >= kNever - from)
    return kNever;
  return from + distance + (distance & 1);
}

/// What the loop dispatches on: each operand form its own case, so that every case is a few
/// machine instructions. The kinds from jump_self on never run in the fast loop: it hands them
/// to `step`, which knows every rule.
enum Kind : std::uint8_t {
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
  call,
  return_,
  disable_interrupt,
  jump_self,  ///< an unconditional JUMP to its own address: a halt or a wait
  returni_enable,
  returni_disable,
  enable_interrupt,
  invalid,
  trap,  ///< only in the fast table: an address where the caller wants to look
};

constexpr std::uint8_t flag_mask(Condition condition) {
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

bool happens(std::uint8_t when, const State& s) {
  return (when >> (unsigned{s.z} * 2 + unsigned{s.c})) & 1;
}

// kind_of counts on the two enumerations listing these groups in the same order.
static_assert(static_cast<unsigned>(Operation::subcy) * 2 + 1 == Kind::subcy_r);
static_assert(static_cast<unsigned>(Operation::rl) - static_cast<unsigned>(Operation::sr0) ==
              Kind::rl - Kind::sr0);

/// The case of an operation in one operand form; jump_self is told apart by its address.
constexpr Kind kind_of(Operation operation, bool register_form) {
  const auto index = static_cast<unsigned>(operation);
  if (operation <= Operation::subcy)
    return static_cast<Kind>(index * 2 + (register_form ? 1 : 0));
  if (operation <= Operation::rl)
    return static_cast<Kind>(Kind::sr0 + index - static_cast<unsigned>(Operation::sr0));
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
/// but jump_self and trap serves one: a row added to the table fails here until the loop can run
/// it.
constexpr bool dispatch_covers_the_instruction_set() {
  std::array<bool, Kind::invalid> taken{};
  std::size_t forms = 0;
  for (const isa::InstructionRow& row : isa::kInstructionSet) {
    for (const bool register_form : {false, true}) {
      if (register_form && !isa::has_register_form(row.form))
        continue;
      const Kind kind = kind_of(row.operation, register_form);
      if (kind == Kind::invalid || kind == Kind::jump_self || taken[kind])
        return false;
      taken[kind] = true;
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

/// Whether an instruction of this kind writes its register x.
constexpr bool writes_x(std::uint8_t kind) {
  return kind <= Kind::input_r;
}

}  // namespace

bool operator==(const State& a, const State& b) {
  return a.pc == b.pc && a.registers == b.registers && a.z == b.z && a.c == b.c && a.ie == b.ie &&
         a.saved_z == b.saved_z && a.saved_c == b.saved_c && a.stack_depth == b.stack_depth &&
         std::equal(a.stack.begin(), a.stack.begin() + std::clamp(a.stack_depth, 0, 256),
                    b.stack.begin());
}

/// Snapshots of the run so far: one every `interval` cycles at first, older ones thinned so that
/// of the snapshots numbered n, those of age up to kPerLevel × (2^(L+1) − 1) keep every 2^L-th.
/// That holds about kPerLevel snapshots for each doubling of the run's length, and the newest
/// kPerLevel stay dense, which is where a debugger steps back.
class Machine::History {
 public:
  static constexpr std::uint64_t kPerLevel = 256;

  explicit History(std::uint64_t interval) : interval_(interval) {}

  /// A pinned snapshot (a changed state) is never thinned: a run restored from before it would
  /// not pass through the change.
  void add(Snapshot snapshot, bool pinned = false) {
    next_cycle = snapshot.cycle >= kNever - interval_ ? kNever : snapshot.cycle + interval_;
    kept_.push_back({count_++, std::move(snapshot), pinned});
    if (count_ % kPerLevel == 0)
      thin();
  }

  /// The latest snapshot at or before `cycle`; there is always the one of the reset.
  const Snapshot& at_or_before(std::uint64_t cycle) const {
    auto after =
        std::upper_bound(kept_.begin(), kept_.end(), cycle,
                         [](std::uint64_t c, const Entry& e) { return c < e.snapshot.cycle; });
    return after == kept_.begin() ? kept_.front().snapshot : std::prev(after)->snapshot;
  }

  std::size_t bytes() const {
    std::size_t total = kept_.capacity() * sizeof(Entry);
    for (const Entry& e : kept_)
      total += e.snapshot.cursors.capacity() * sizeof(std::uint32_t) +
               e.snapshot.outputs.capacity() * sizeof(std::uint16_t);
    return total;
  }

  /// Forgets the snapshots at and after `cycle`: the run from there is another.
  void forget_from(std::uint64_t cycle) {
    std::erase_if(kept_, [&](const Entry& e) { return e.snapshot.cycle >= cycle; });
    // The reset's snapshot is number 0, which thinning never takes.
    if (kept_.empty())
      count_ = 0;
    next_cycle = cycle;
  }

  /// Forgets the snapshots after `cycle`: the run from there is to be taken again.
  void forget_after(std::uint64_t cycle) {
    std::erase_if(kept_, [&](const Entry& e) { return e.snapshot.cycle > cycle; });
    const std::uint64_t newest = kept_.back().snapshot.cycle;
    next_cycle = newest >= kNever - interval_ ? kNever : newest + interval_;
  }

  std::uint64_t next_cycle = 0;  ///< the next snapshot is taken at the first boundary from here

 private:
  struct Entry {
    std::uint64_t number;
    Snapshot snapshot;
    bool pinned = false;
  };

  void thin() {
    const std::uint64_t newest = count_ - 1;
    std::erase_if(kept_, [&](const Entry& e) {
      if (e.pinned)
        return false;
      const std::uint64_t age = newest - e.number;
      const int level = static_cast<int>(std::bit_width(1 + age / kPerLevel)) - 1;
      return (e.number & ((std::uint64_t{1} << level) - 1)) != 0;
    });
  }

  std::uint64_t interval_;
  std::vector<Entry> kept_;
  std::uint64_t count_ = 0;
};

Machine::Machine(const image::Words& program, const Stimulus& stimulus, const Limits& limits)
    : program_(program), limits_(limits) {
  for (std::size_t address = 0; address < program.size(); ++address) {
    const Instruction in = isa::decode_word(program[address]);
    decoded_[address] = in;
    const std::size_t operation = std::min(static_cast<std::size_t>(in.operation),
                                           static_cast<std::size_t>(Operation::invalid));
    Op op{kKinds[2 * operation + (in.register_form ? 1 : 0)], in.x, in.y, in.value,
          flag_mask(in.condition)};
    if (op.kind == Kind::jump && in.condition == Condition::always && in.value == address)
      op.kind = Kind::jump_self;
    ops_[address] = op;
  }
  set_traps(Until{});
  stack_limit_ = std::clamp(limits.stack_depth, 0, static_cast<int>(state_.stack.size()));
  // Past half the counter's range (more than rovan-sim takes) the loop's sums could overflow.
  const std::uint64_t max_cycles = std::min(limits.max_cycles, kNever / 2);
  limit_start_ = max_cycles >= 1 ? max_cycles - 1 : 0;

  port_index_.fill(-1);
  outputs_.fill(-1);
  for (const auto& [port, values] : stimulus.inputs) {
    if (values.empty())
      continue;
    port_index_[port] = static_cast<std::int16_t>(port_values_.size());
    port_values_.push_back(values);
  }
  for (const std::vector<std::uint8_t>& values : port_values_)
    ports_.push_back({values.data(), static_cast<std::uint32_t>(values.size() - 1), 0});

  requests_ = stimulus.interrupts;
  std::sort(requests_.begin(), requests_.end());
  every_ = stimulus.interrupt_every;
  next_periodic_ = every_ == 0 ? kNever : every_;

  if (limits.history_interval != 0) {
    history_ = std::make_unique<History>(limits.history_interval);
    record();
  }
}

Machine::~Machine() = default;

void Machine::set_output_sink(OutputSink* sink) {
  sink_ = sink;
}

std::uint64_t Machine::next_raise() const {
  const std::uint64_t listed = next_request_ < requests_.size() ? requests_[next_request_] : kNever;
  return std::min(listed, next_periodic_);
}

void Machine::absorb() {
  if (next_raise() > cycle_)
    return;
  while (next_request_ < requests_.size() && requests_[next_request_] <= cycle_) {
    pending_ = true;
    ++next_request_;
  }
  if (next_periodic_ <= cycle_) {
    pending_ = true;
    const std::uint64_t periods = cycle_ / every_ + 1;
    next_periodic_ = periods > kNever / every_ ? kNever : periods * every_;
  }
}

bool Machine::irq_pending() const {
  return pending_ || next_raise() <= cycle_;
}

bool Machine::interrupt_can_come() const {
  return state_.ie && (pending_ || next_raise() != kNever);
}

bool Machine::waiting() const {
  return ops_[state_.pc].kind == Kind::jump_self && state_.ie && !irq_pending() &&
         next_raise() != kNever && cycle_ < limit_start_;
}

std::uint64_t Machine::wait_end() const {
  if (!waiting())
    return cycle_;
  return std::min(boundary_at_or_after(cycle_, next_raise()),
                  boundary_at_or_after(cycle_, limit_start_));
}

Snapshot Machine::snapshot() const {
  Snapshot s;
  s.state = state_;
  s.cycle = cycle_;
  // As if every request up to here had been taken in: the same boundary gives the same snapshot
  // however the machine got there.
  s.irq_pending = pending_;
  s.next_request = next_request_;
  while (s.next_request < requests_.size() && requests_[s.next_request] <= cycle_) {
    s.irq_pending = true;
    ++s.next_request;
  }
  s.next_periodic = next_periodic_;
  if (next_periodic_ <= cycle_) {
    s.irq_pending = true;
    const std::uint64_t periods = cycle_ / every_ + 1;
    s.next_periodic = periods > kNever / every_ ? kNever : periods * every_;
  }
  for (const Port& port : ports_)
    s.cursors.push_back(port.next);
  for (std::size_t port = 0; port < outputs_.size(); ++port) {
    if (outputs_[port] >= 0)
      s.outputs.push_back(
          static_cast<std::uint16_t>(port << 8 | static_cast<unsigned>(outputs_[port])));
  }
  return s;
}

void Machine::restore(const Snapshot& snapshot) {
  state_ = snapshot.state;
  cycle_ = snapshot.cycle;
  pending_ = snapshot.irq_pending;
  next_request_ = snapshot.next_request;
  next_periodic_ = snapshot.next_periodic;
  for (std::size_t i = 0; i < ports_.size(); ++i)
    ports_[i].next = i < snapshot.cursors.size() ? snapshot.cursors[i] : 0;
  outputs_.fill(-1);
  for (const std::uint16_t output : snapshot.outputs)
    outputs_[output >> 8] = static_cast<std::int16_t>(output & 0xFF);
}

void Machine::change(const State& state) {
  state_ = state;
  if (history_) {
    history_->forget_from(cycle_);
    history_->add(snapshot(), true);
  }
}

void Machine::forget_after(std::uint64_t cycle) {
  if (history_)
    history_->forget_after(cycle);
}

void Machine::record() {
  history_->add(snapshot());
}

std::size_t Machine::history_bytes() const {
  return history_ ? history_->bytes() : 0;
}

std::uint64_t Machine::back_to(std::uint64_t cycle) {
  if (!history_)
    return cycle_;
  restore(history_->at_or_before(cycle));
  // Running on again only repeats what was reported once already.
  OutputSink* const sink = sink_;
  sink_ = nullptr;
  const std::uint64_t boundary = cycle & ~std::uint64_t{1};
  if (cycle_ < boundary) {
    Until until;
    until.cycle = boundary;
    run_until(until);
  }
  sink_ = sink;
  return cycle_;
}

std::uint8_t Machine::next_input(std::uint8_t port) const {
  const int index = port_index_[port];
  if (index < 0)
    return 0;
  const Port& next = ports_[static_cast<std::size_t>(index)];
  return next.values[next.next];
}

std::uint8_t Machine::read_port(std::uint8_t number) {
  const int index = port_index_[number];
  if (index < 0)
    return 0;
  Port& port = ports_[static_cast<std::size_t>(index)];
  const std::uint8_t value = port.values[port.next];
  port.next += port.next < port.last ? 1 : 0;
  return value;
}

// `step` runs every instruction but the few it knows alone through this function, and so does the
// fast loop near a horizon; the fast loop's own code for whole blocks must agree with it, which
// the machine's property tests and fuzz target check against stepping.
inline bool Machine::execute_plain(const Op& op, State& s, std::uint64_t cycle,
                                   std::uint8_t& next) {
  std::uint8_t& x = s.registers[op.x];
  const std::uint8_t y = s.registers[op.y];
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
    x = static_cast<std::uint8_t>((static_cast<unsigned>(x) << 1) | bottom);
    s.z = x == 0;
  };

  switch (op.kind) {
    case Kind::load_k:
      x = op.value;
      return true;
    case Kind::load_r:
      x = y;
      return true;
    case Kind::and_k:
      logic(x & op.value);
      return true;
    case Kind::and_r:
      logic(x & y);
      return true;
    case Kind::or_k:
      logic(x | op.value);
      return true;
    case Kind::or_r:
      logic(x | y);
      return true;
    case Kind::xor_k:
      logic(x ^ op.value);
      return true;
    case Kind::xor_r:
      logic(x ^ y);
      return true;
    case Kind::add_k:
      add(op.value, 0);
      return true;
    case Kind::add_r:
      add(y, 0);
      return true;
    case Kind::addcy_k:
      add(op.value, s.c);
      return true;
    case Kind::addcy_r:
      add(y, s.c);
      return true;
    case Kind::sub_k:
      subtract(op.value, 0);
      return true;
    case Kind::sub_r:
      subtract(y, 0);
      return true;
    case Kind::subcy_k:
      subtract(op.value, s.c);
      return true;
    case Kind::subcy_r:
      subtract(y, s.c);
      return true;
    case Kind::sr0:
      shift_right(0);
      return true;
    case Kind::sr1:
      shift_right(0x80);
      return true;
    case Kind::srx:
      shift_right(x & 0x80);
      return true;
    case Kind::sra:
      shift_right(s.c ? 0x80 : 0);
      return true;
    case Kind::rr:
      shift_right((x & 1U) << 7);
      return true;
    case Kind::sl0:
      shift_left(0);
      return true;
    case Kind::sl1:
      shift_left(1);
      return true;
    case Kind::slx:
      shift_left(x & 1);
      return true;
    case Kind::sla:
      shift_left(s.c ? 1 : 0);
      return true;
    case Kind::rl:
      shift_left(x >> 7);
      return true;
    case Kind::input_k:
      x = read_port(op.value);
      return true;
    case Kind::input_r:
      x = read_port(y);
      return true;
    case Kind::output_k:
      outputs_[op.value] = x;
      if (sink_ != nullptr)
        sink_->output(cycle, op.value, x);
      return true;
    case Kind::output_r:
      outputs_[y] = x;
      if (sink_ != nullptr)
        sink_->output(cycle, y, x);
      return true;
    case Kind::jump:
      if (happens(op.when, s))
        next = op.value;
      return true;
    case Kind::call:
      if (!happens(op.when, s))
        return true;
      if (s.stack_depth >= stack_limit_)
        return false;
      s.stack[static_cast<std::size_t>(s.stack_depth++)] = next;
      next = op.value;
      return true;
    case Kind::return_:
      if (!happens(op.when, s))
        return true;
      if (s.stack_depth == 0)
        return false;
      next = s.stack[static_cast<std::size_t>(--s.stack_depth)];
      return true;
    case Kind::disable_interrupt:
      s.ie = false;
      return true;
    default:
      return false;
  }
}

namespace {

/// Z and C as the fast loop keeps them: the last result that set them, in nine bits. Z is its low
/// byte being zero, C its ninth bit, so that an instruction sets both by one move and only the
/// instructions that read a flag work it out.
constexpr unsigned flags_of(bool z, bool c) {
  return (c ? 0x100u : 0u) | (z ? 0u : 1u);
}
constexpr bool z_of(unsigned flags) {
  return (flags & 0xFF) == 0;
}
constexpr unsigned c_of(unsigned flags) {
  return flags >> 8;
}
static_assert(z_of(flags_of(true, true)) && c_of(flags_of(true, true)) == 1);
static_assert(!z_of(flags_of(false, true)) && c_of(flags_of(false, true)) == 1);
static_assert(z_of(flags_of(true, false)) && c_of(flags_of(true, false)) == 0);
static_assert(!z_of(flags_of(false, false)) && c_of(flags_of(false, false)) == 0);

/// 2 × Z + C of each value the flags can hold, the bit of a condition's mask.
constexpr auto kFlagBit = [] {
  std::array<std::uint8_t, 512> bits{};
  for (unsigned flags = 0; flags < bits.size(); ++flags)
    bits[flags] = static_cast<std::uint8_t>(unsigned{z_of(flags)} * 2 + c_of(flags));
  return bits;
}();

bool happens_lazy(std::uint8_t when, unsigned flags) {
  return (when >> kFlagBit[flags]) & 1;
}

}  // namespace

// The fast loop jumps from each instruction's code straight to the next one's through a table of
// label addresses (a GNU extension that GCC and Clang share): each instruction's jump is
// predicted on its own, which is what lets a block run at a few machine cycles an instruction.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#if defined(__GNUC__) && !defined(__clang__)
// Left to itself GCC merges the jumps of all the instructions' code back into one.
__attribute__((optimize("no-crossjumping", "no-gcse")))
#endif
void Machine::run_fast(std::uint64_t target, bool watch_entry) {
  // Each Kind's code, in the order of Kind; the kinds that `step` runs leave the loop.
  // clang-format off
  static void* const kCode[] = {
      &&do_load_k, &&do_load_r, &&do_and_k, &&do_and_r,
      &&do_or_k, &&do_or_r, &&do_xor_k, &&do_xor_r,
      &&do_add_k, &&do_add_r, &&do_addcy_k, &&do_addcy_r,
      &&do_sub_k, &&do_sub_r, &&do_subcy_k, &&do_subcy_r,
      &&do_sr0, &&do_sr1, &&do_srx, &&do_sra,
      &&do_rr, &&do_sl0, &&do_sl1, &&do_slx,
      &&do_sla, &&do_rl, &&do_input_k, &&do_input_r,
      &&do_output_k, &&do_output_r, &&do_jump, &&do_call,
      &&do_return_, &&do_disable_interrupt, &&do_leave, &&do_returni,
      &&do_returni, &&do_enable_interrupt, &&do_leave, &&do_leave};
  // clang-format on
  static_assert(std::size(kCode) == Kind::trap + 1);
  // Each address's code, found again only when the traps have changed: the jump to the next
  // instruction waits for one load, not two.
  if (codes_stale_) {
    for (std::size_t address = 0; address < fast_ops_.size(); ++address)
      codes_[address] = kCode[fast_ops_[address].kind];
    codes_stale_ = false;
  }
  // PC, flags and cycle are local, so that the loop keeps them in registers.
  State& s = state_;
  std::uint8_t* const r = s.registers.data();
  unsigned flags = flags_of(s.z, s.c);
  std::uint64_t cycle = cycle_;
  std::uint64_t horizon = this->horizon(target);
  // Within a block PC runs on past FF into the tables' second copy, so that it needs no wrapping
  // there: a block ends within 256 instructions. A change of flow brings it back below 100.
  unsigned pc = s.pc;
  unsigned start = pc;  // where the block being run began: its cycles are counted at its end
  const Op* op = nullptr;
  const auto ran = [&] { return kCycles * std::uint64_t{pc - start}; };
#define ROVAN_NEXT()   \
  op = &fast_ops_[pc]; \
  goto* codes_[pc]

  // A block: the straight instructions from here and the change of flow that ends them run
  // without a look at the cycle when the last of them starts before the horizon. Nearer to it,
  // one instruction at a time, through
  // the code that `step` runs. Each change of flow starts the next block itself, so that its
  // jump too is predicted on its own.
#define ROVAN_BLOCK()                                            \
  start = pc;                                                    \
  if (cycle + kCycles * std::uint64_t{straight_[pc]} >= horizon) \
    goto one_at_a_time;                                          \
  ROVAN_NEXT()

  ROVAN_BLOCK();
one_at_a_time:
  if (cycle >= horizon) {
    // Where only a request's raise ends the run here, the request is taken in, and an entry
    // that `step` would make without a fault is made here; anything else is the slow path's.
    // (A trap at PC too: the caller looks at this boundary before the entry.)
    if (cycle >= target || cycle >= limit_start_ || (history_ && cycle >= history_->next_cycle) ||
        watch_entry || fast_ops_[pc].kind == Kind::trap)
      goto leave;
    cycle_ = cycle;
    absorb();
    if (pending_ && s.ie) {
      if (s.stack_depth >= stack_limit_)
        goto leave;
      s.stack[static_cast<std::size_t>(s.stack_depth++)] = static_cast<std::uint8_t>(pc);
      s.saved_z = z_of(flags);
      s.saved_c = c_of(flags) != 0;
      s.ie = false;
      pending_ = false;
      pc = isa::kInterruptVector;
      cycle += kCycles;
    }
    horizon = this->horizon(target);
    ROVAN_BLOCK();
  }
  {
    s.pc = static_cast<std::uint8_t>(pc);
    s.z = z_of(flags);
    s.c = c_of(flags) != 0;
    auto next = static_cast<std::uint8_t>(pc + 1);
    if (!execute_plain(fast_ops_[pc], s, cycle, next))
      goto leave;
    pc = next;
    cycle += kCycles;
    flags = flags_of(s.z, s.c);
  }
  ROVAN_BLOCK();

do_load_k : {
  std::uint8_t& x = r[op->x];
  x = op->value;
  ++pc;
  ROVAN_NEXT();
}
do_load_r : {
  std::uint8_t& x = r[op->x];
  const std::uint8_t y = r[op->y];
  x = y;
  ++pc;
  ROVAN_NEXT();
}
do_and_k : {
  std::uint8_t& x = r[op->x];
  flags = x &= op->value;
  ++pc;
  ROVAN_NEXT();
}
do_and_r : {
  std::uint8_t& x = r[op->x];
  const std::uint8_t y = r[op->y];
  flags = x &= y;
  ++pc;
  ROVAN_NEXT();
}
do_or_k : {
  std::uint8_t& x = r[op->x];
  flags = x |= op->value;
  ++pc;
  ROVAN_NEXT();
}
do_or_r : {
  std::uint8_t& x = r[op->x];
  const std::uint8_t y = r[op->y];
  flags = x |= y;
  ++pc;
  ROVAN_NEXT();
}
do_xor_k : {
  std::uint8_t& x = r[op->x];
  flags = x ^= op->value;
  ++pc;
  ROVAN_NEXT();
}
do_xor_r : {
  std::uint8_t& x = r[op->x];
  const std::uint8_t y = r[op->y];
  flags = x ^= y;
  ++pc;
  ROVAN_NEXT();
}
do_add_k : {
  std::uint8_t& x = r[op->x];
  flags = unsigned{x} + op->value;
  x = static_cast<std::uint8_t>(flags);
  ++pc;
  ROVAN_NEXT();
}
do_add_r : {
  std::uint8_t& x = r[op->x];
  const std::uint8_t y = r[op->y];
  flags = unsigned{x} + y;
  x = static_cast<std::uint8_t>(flags);
  ++pc;
  ROVAN_NEXT();
}
do_addcy_k : {
  std::uint8_t& x = r[op->x];
  flags = unsigned{x} + op->value + c_of(flags);
  x = static_cast<std::uint8_t>(flags);
  ++pc;
  ROVAN_NEXT();
}
do_addcy_r : {
  std::uint8_t& x = r[op->x];
  const std::uint8_t y = r[op->y];
  flags = unsigned{x} + y + c_of(flags);
  x = static_cast<std::uint8_t>(flags);
  ++pc;
  ROVAN_NEXT();
}
do_sub_k : {
  std::uint8_t& x = r[op->x];
  flags = (unsigned{x} - op->value) & 0x1FF;
  x = static_cast<std::uint8_t>(flags);
  ++pc;
  ROVAN_NEXT();
}
do_sub_r : {
  std::uint8_t& x = r[op->x];
  const std::uint8_t y = r[op->y];
  flags = (unsigned{x} - y) & 0x1FF;
  x = static_cast<std::uint8_t>(flags);
  ++pc;
  ROVAN_NEXT();
}
do_subcy_k : {
  std::uint8_t& x = r[op->x];
  flags = (unsigned{x} - op->value - c_of(flags)) & 0x1FF;
  x = static_cast<std::uint8_t>(flags);
  ++pc;
  ROVAN_NEXT();
}
do_subcy_r : {
  std::uint8_t& x = r[op->x];
  const std::uint8_t y = r[op->y];
  flags = (unsigned{x} - y - c_of(flags)) & 0x1FF;
  x = static_cast<std::uint8_t>(flags);
  ++pc;
  ROVAN_NEXT();
}
do_sr0 : {
  std::uint8_t& x = r[op->x];
  flags = (unsigned{x} & 1) << 8 | x >> 1;
  x = static_cast<std::uint8_t>(flags);
  ++pc;
  ROVAN_NEXT();
}
do_sr1 : {
  std::uint8_t& x = r[op->x];
  flags = (unsigned{x} & 1) << 8 | x >> 1 | 0x80;
  x = static_cast<std::uint8_t>(flags);
  ++pc;
  ROVAN_NEXT();
}
do_srx : {
  std::uint8_t& x = r[op->x];
  flags = (unsigned{x} & 1) << 8 | x >> 1 | (x & 0x80);
  x = static_cast<std::uint8_t>(flags);
  ++pc;
  ROVAN_NEXT();
}
do_sra : {
  std::uint8_t& x = r[op->x];
  flags = (unsigned{x} & 1) << 8 | x >> 1 | c_of(flags) << 7;
  x = static_cast<std::uint8_t>(flags);
  ++pc;
  ROVAN_NEXT();
}
do_rr : {
  std::uint8_t& x = r[op->x];
  flags = (unsigned{x} & 1) << 8 | x >> 1 | (x & 1U) << 7;
  x = static_cast<std::uint8_t>(flags);
  ++pc;
  ROVAN_NEXT();
}
do_sl0 : {
  std::uint8_t& x = r[op->x];
  flags = unsigned{x} << 1;
  x = static_cast<std::uint8_t>(flags);
  ++pc;
  ROVAN_NEXT();
}
do_sl1 : {
  std::uint8_t& x = r[op->x];
  flags = unsigned{x} << 1 | 1;
  x = static_cast<std::uint8_t>(flags);
  ++pc;
  ROVAN_NEXT();
}
do_slx : {
  std::uint8_t& x = r[op->x];
  flags = unsigned{x} << 1 | (x & 1);
  x = static_cast<std::uint8_t>(flags);
  ++pc;
  ROVAN_NEXT();
}
do_sla : {
  std::uint8_t& x = r[op->x];
  flags = unsigned{x} << 1 | c_of(flags);
  x = static_cast<std::uint8_t>(flags);
  ++pc;
  ROVAN_NEXT();
}
do_rl : {
  std::uint8_t& x = r[op->x];
  flags = unsigned{x} << 1 | x >> 7;
  x = static_cast<std::uint8_t>(flags);
  ++pc;
  ROVAN_NEXT();
}
do_input_k : {
  std::uint8_t& x = r[op->x];
  x = read_port(op->value);
  ++pc;
  ROVAN_NEXT();
}
do_input_r : {
  std::uint8_t& x = r[op->x];
  const std::uint8_t y = r[op->y];
  x = read_port(y);
  ++pc;
  ROVAN_NEXT();
}
do_output_k : {
  std::uint8_t& x = r[op->x];
  outputs_[op->value] = x;
  if (sink_ != nullptr)
    sink_->output(cycle + ran(), op->value, x);
  ++pc;
  ROVAN_NEXT();
}
do_output_r : {
  std::uint8_t& x = r[op->x];
  const std::uint8_t y = r[op->y];
  outputs_[y] = x;
  if (sink_ != nullptr)
    sink_->output(cycle + ran(), y, x);
  ++pc;
  ROVAN_NEXT();
}
do_disable_interrupt : {
  s.ie = false;
  ++pc;
  ROVAN_NEXT();
}
do_jump:
  cycle += ran() + kCycles;
  pc = happens_lazy(op->when, flags) ? op->value : static_cast<std::uint8_t>(pc + 1);
  ROVAN_BLOCK();
do_call:
  if (!happens_lazy(op->when, flags)) {
    cycle += ran() + kCycles;
    pc = (pc + 1) & 0xFF;
    ROVAN_BLOCK();
  }
  if (s.stack_depth >= stack_limit_)
    goto do_leave;
  cycle += ran() + kCycles;
  s.stack[static_cast<std::size_t>(s.stack_depth++)] = static_cast<std::uint8_t>(pc + 1);
  pc = op->value;
  ROVAN_BLOCK();
do_return_:
  if (!happens_lazy(op->when, flags)) {
    cycle += ran() + kCycles;
    pc = (pc + 1) & 0xFF;
    ROVAN_BLOCK();
  }
  if (s.stack_depth == 0)
    goto do_leave;
  cycle += ran() + kCycles;
  pc = s.stack[static_cast<std::size_t>(--s.stack_depth)];
  ROVAN_BLOCK();
do_returni:
  if (s.stack_depth == 0)
    goto do_leave;
  cycle += ran() + kCycles;
  pc = s.stack[static_cast<std::size_t>(--s.stack_depth)];
  flags = flags_of(s.saved_z, s.saved_c);
  s.ie = op->kind == Kind::returni_enable;
  // A request that waits is taken at this boundary, which only the slow path does.
  if (s.ie && pending_)
    goto leave;
  ROVAN_BLOCK();
do_enable_interrupt:
  cycle += ran() + kCycles;
  pc = (pc + 1) & 0xFF;
  s.ie = true;
  if (pending_)
    goto leave;
  ROVAN_BLOCK();
do_leave:
  cycle += ran();
leave:
  s.pc = static_cast<std::uint8_t>(pc);
  s.z = z_of(flags);
  s.c = c_of(flags) != 0;
  cycle_ = cycle;
#undef ROVAN_BLOCK
#undef ROVAN_NEXT
}
#pragma GCC diagnostic pop

Step Machine::step() {
  if (history_ && cycle_ >= history_->next_cycle)
    record();
  absorb();
  State& s = state_;
  const auto stopped = [&](StopReason reason, std::uint16_t word = 0) {
    Step step;
    step.kind = Step::Kind::stopped;
    step.cycle = cycle_;
    step.address = s.pc;
    step.word = program_[s.pc];
    step.stop = Stop{reason, cycle_, word};
    return step;
  };
  if (pending_ && s.ie) {
    if (cycle_ >= limit_start_)
      return stopped(StopReason::cycle_limit);
    if (s.stack_depth >= stack_limit_)
      return stopped(StopReason::stack_full);
    Step step;
    step.kind = Step::Kind::interrupt;
    step.cycle = cycle_;
    step.address = s.pc;
    s.stack[static_cast<std::size_t>(s.stack_depth++)] = s.pc;
    s.saved_z = s.z;
    s.saved_c = s.c;
    s.ie = false;
    pending_ = false;
    s.pc = isa::kInterruptVector;
    cycle_ += kCycles;
    return step;
  }
  const Op op = ops_[s.pc];
  if (cycle_ >= limit_start_) {
    if (op.kind == Kind::jump_self && !interrupt_can_come())
      return stopped(StopReason::halted);
    return stopped(StopReason::cycle_limit);
  }
  Step step;
  step.cycle = cycle_;
  step.address = s.pc;
  step.word = program_[s.pc];
  auto next = static_cast<std::uint8_t>(s.pc + 1);
  if (!execute_plain(op, s, cycle_, next)) {
    switch (op.kind) {
      case Kind::call:
        return stopped(StopReason::stack_full);
      case Kind::return_:
        return stopped(StopReason::stack_empty);
      case Kind::jump_self:
        if (!interrupt_can_come())
          return stopped(StopReason::halted);
        next = op.value;
        break;
      case Kind::returni_enable:
      case Kind::returni_disable:
        if (s.stack_depth == 0)
          return stopped(StopReason::stack_empty);
        next = s.stack[static_cast<std::size_t>(--s.stack_depth)];
        s.z = s.saved_z;
        s.c = s.saved_c;
        s.ie = op.kind == Kind::returni_enable;
        break;
      case Kind::enable_interrupt:
        s.ie = true;
        break;
      default:
        return stopped(StopReason::not_an_instruction, program_[s.pc]);
    }
  }
  s.pc = next;
  cycle_ += kCycles;
  return step;
}

std::uint64_t Machine::horizon(std::uint64_t target) const {
  std::uint64_t h = std::min({next_raise(), limit_start_, target});
  if (history_)
    h = std::min(h, history_->next_cycle);
  return h;
}

void Machine::set_traps(const Until& until) {
  constexpr std::size_t kSize = isa::kMemorySize;
  codes_stale_ = true;
  std::copy(ops_.begin(), ops_.end(), fast_ops_.begin());
  for (std::size_t address = 0; address < kSize; ++address) {
    const Op& op = ops_[address];
    const bool watched = until.addresses[address] || (writes_x(op.kind) && until.registers[op.x]) ||
                         (op.kind == Kind::output_k && until.ports[op.value]) ||
                         (op.kind == Kind::output_r && until.ports.any());
    if (watched)
      fast_ops_[address].kind = Kind::trap;
  }
  // How many straight instructions (no change of flow, no trap) run from each address on,
  // counted back from the end of each run of them. A program of nothing else gets a trap at 00,
  // so that every block ends within 256 instructions: `step` runs that one.
  const auto is_straight = [&](std::size_t address) {
    return fast_ops_[address].kind <= Kind::output_r ||
           fast_ops_[address].kind == Kind::disable_interrupt;
  };
  std::size_t start = 0;
  while (start < kSize && is_straight(start))
    ++start;
  if (start == kSize) {
    fast_ops_[0].kind = Kind::trap;
    start = 0;
  }
  unsigned count = 0;
  for (std::size_t step = 0; step < kSize; ++step) {
    const std::size_t address = (start + kSize - step) % kSize;
    count = is_straight(address) ? count + 1 : 0;
    straight_[address] = static_cast<std::uint8_t>(count);
  }
  std::copy(fast_ops_.begin(), fast_ops_.begin() + kSize, fast_ops_.begin() + kSize);
}

Paused Machine::run_until(const Until& until) {
  set_traps(until);
  const auto holds = [&](Pause why) { return !until.condition || until.condition(why); };
  bool moved = false;
  for (;;) {
    if (moved) {
      if (cycle_ >= until.cycle)
        return {Pause::cycle, {}};
      if (until.addresses[state_.pc] && holds(Pause::address))
        return {Pause::address, {}};
    }
    if (history_ && cycle_ >= history_->next_cycle)
      record();
    absorb();
    if (!(pending_ && state_.ie)) {
      const std::uint64_t before = cycle_;
      run_fast(until.cycle, until.interrupt);
      if (cycle_ != before) {
        moved = true;
        continue;
      }
      if (limits_.fast_forward && !until.addresses[state_.pc] && waiting()) {
        // Nothing changes while the loop waits: go straight to the boundary where the request
        // is seen, where the limit stops the run, or where the caller wants to be.
        const std::uint64_t land = std::min(wait_end(), boundary_at_or_after(cycle_, until.cycle));
        if (land > cycle_) {
          cycle_ = land;
          moved = true;
          continue;
        }
      }
    }
    const Step done = step();
    last_address_ = done.address;
    if (done.kind == Step::Kind::stopped)
      return {Pause::stopped, done.stop};
    moved = true;
    if (done.kind == Step::Kind::interrupt) {
      if (until.interrupt && holds(Pause::interrupt))
        return {Pause::interrupt, {}};
      continue;
    }
    const Op& op = ops_[done.address];
    if (op.kind == Kind::output_k || op.kind == Kind::output_r) {
      const std::uint8_t port = op.kind == Kind::output_k ? op.value : state_.registers[op.y];
      if (until.ports[port] && holds(Pause::port))
        return {Pause::port, {}};
    }
    if (writes_x(op.kind) && until.registers[op.x] && holds(Pause::register_written))
      return {Pause::register_written, {}};
  }
}

}  // namespace rovan::sim
