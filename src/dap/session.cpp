/*
 * Drives a simulated machine for the debug adapter, forwards a budget of cycles at a time and
 * backwards through the machine's history. `start` picks a move (run, step in, next or step out),
 * and `advance` carries it on until a breakpoint, a watch, an exception filter, a cycle breakpoint
 * or the program's end gives an Outcome, or the budget runs out. Breakpoints of each kind are kept
 * as guards indexed by address, each with the cycles it was hit at, so hit counts stay right after
 * going back. A log of interrupt entries and RETURNI returns lets `frames` tell interrupt frames
 * from calls. `change` and `go_back_to` trim the log, the hits and the edits so that what is kept
 * matches the run the machine now takes.
 */
#include "dap/session.h"

#include <algorithm>
#include <utility>

namespace rovan::dap {

/// Hands each OUTPUT on, except while the session only looks ahead.
class Session::Sink : public sim::OutputSink {
 public:
  // `quiet` is set only around the one-step look-ahead of `stopped_here` and the backward scan of
  // `reverse_continue`, so OUTPUTs those replay are not handed on a second time.
  explicit Sink(Session& session) : session_(session) {}
  void output(std::uint64_t cycle, std::uint8_t port, std::uint8_t value) override {
    if (!quiet)
      session_.output_(cycle, port, value);
  }
  bool quiet = false;

 private:
  Session& session_;
};

namespace {

// The history interval is forced whatever the caller gave, because `back_to` needs saved points to
// go back from.
sim::Limits with_history(sim::Limits limits) {
  limits.history_interval = sim::kHistoryInterval;
  return limits;
}

/// Interrupt entries and returns the log keeps: 64 MiB.
constexpr std::size_t kMostEvents = std::size_t{1} << 22;

/// Every boundary is an even cycle: each instruction and each interrupt entry takes two.
std::uint64_t boundary_at_or_after(std::uint64_t cycle) {
  // An odd cycle moves up to the next boundary: 7 gives 8, while 8 stays 8.
  return cycle + (cycle & 1);
}

}  // namespace

Session::Session(const image::Words& program, const sim::Stimulus& stimulus, sim::Limits limits,
                 std::function<void(std::uint64_t, std::uint8_t, std::uint8_t)> output)
    : machine_(program, stimulus, with_history(limits)),
      output_(std::move(output)),
      sink_(std::make_unique<Sink>(*this)) {
  // The sink goes in before any step runs, so that no OUTPUT is missed.
  machine_.set_output_sink(sink_.get());
  // Each address is marked once here if it holds either RETURNI form; runs then stop at these
  // marks so each return is logged.
  for (std::size_t address = 0; address < isa::kMemorySize; ++address) {
    const isa::Operation operation =
        machine_.instruction_at(static_cast<std::uint8_t>(address)).operation;
    returni_sites_[address] =
        operation == isa::Operation::returni_enable || operation == isa::Operation::returni_disable;
  }
}

Session::~Session() = default;

namespace {

std::size_t kind_index(Reason kind) {
  // Line breakpoints and every other kind share slot 0, labels use 1 and instructions 2, so
  // setting one kind replaces only its own vector.
  return kind == Reason::label ? 1 : kind == Reason::instruction ? 2 : 0;
}

// One unguarded breakpoint per set bit, in rising address order; with no condition, hit count or
// log message, such a breakpoint always stops.
std::vector<Guarded> plain(const std::bitset<isa::kMemorySize>& addresses) {
  std::vector<Guarded> breakpoints;
  for (std::size_t address = 0; address < isa::kMemorySize; ++address) {
    if (addresses[address])
      breakpoints.push_back({static_cast<std::uint8_t>(address), {}, {}, {}});
  }
  return breakpoints;
}

}  // namespace

void Session::set_line_breakpoints(const std::bitset<isa::kMemorySize>& addresses) {
  set_breakpoints(Reason::breakpoint, plain(addresses));
}
void Session::set_label_breakpoints(const std::bitset<isa::kMemorySize>& addresses) {
  set_breakpoints(Reason::label, plain(addresses));
}
void Session::set_instruction_breakpoints(const std::bitset<isa::kMemorySize>& addresses) {
  set_breakpoints(Reason::instruction, plain(addresses));
}

void Session::set_breakpoints(Reason kind, std::vector<Guarded> breakpoints) {
  std::vector<Guard>& guards = guards_[kind_index(kind)];
  // The kind's hit counts start again from nothing, because the guards are built anew.
  guards.clear();
  for (Guarded& given : breakpoints)
    guards.push_back({std::move(given), kind, {}});
  // `guards_at_` holds pointers into the vectors, which `clear` and `push_back` may move, so the
  // index must be rebuilt after every change.
  index_guards();
}

void Session::index_guards() {
  // What stopped at this boundary is asked again of the breakpoints now set.
  checked_ = 0;
  for (auto& at : guards_at_)
    at.clear();
  guarded_.reset();
  for (auto& guards : guards_) {
    for (Guard& guard : guards) {
      guards_at_[guard.given.address].push_back(&guard);
      guarded_.set(guard.given.address);
    }
  }
}

void Session::set_cycle_breakpoints(std::set<std::uint64_t> cycles) {
  cycle_breaks_ = std::move(cycles);
}

void Session::set_data_breakpoints(std::vector<DataBreakpoint> breakpoints) {
  data_breaks_ = std::move(breakpoints);
}

// The machine pauses on output ports the exception filter watches and on each data breakpoint's
// port or register; register numbers are masked to their low four bits.
sim::Until Session::watches() const {
  sim::Until until;
  until.ports = exceptions_.outputs;
  for (const DataBreakpoint& data : data_breaks_) {
    if (data.port)
      until.ports.set(data.index);
    else
      until.registers.set(data.index & 0xF);
  }
  until.interrupt = exceptions_.interrupt;
  return until;
}

std::optional<Reason> Session::watch_stops(sim::Pause why) const {
  if (why == sim::Pause::interrupt)
    return exceptions_.interrupt ? std::optional(Reason::interrupt) : std::nullopt;
  const isa::Instruction& done = machine_.instruction_at(machine_.last_address());
  std::optional<Reason> reason;
  if (why == sim::Pause::port) {
    // The port written is read from register y in the register form, otherwise it is the
    // instruction's immediate value.
    const std::uint8_t port = done.register_form ? machine_.state().registers[done.y] : done.value;
    for (const DataBreakpoint& data : data_breaks_) {
      // A data breakpoint comes before the output filter, and one whose condition is false is
      // passed over.
      if (data.port && data.index == port && (!data.condition || data.condition->holds(machine_)))
        return Reason::data;
    }
    if (exceptions_.outputs[port])
      reason = Reason::output;
  } else if (why == sim::Pause::register_written) {
    for (const DataBreakpoint& data : data_breaks_) {
      // A register watch matches the instruction's x operand, the register it has just written.
      if (!data.port && data.index == done.x &&
          (!data.condition || data.condition->holds(machine_)))
        return Reason::data;
    }
  }
  return reason;
}

std::bitset<isa::kMemorySize> Session::breakpoint_addresses() const {
  return guarded_;
}

// Forwards, each boundary counts as one hit per guard, however often it is asked, and the answer
// is cached for the cycle. Backwards, the hit number is found without being recorded: with hits
// {10, 40}, asking at 40 gives 1 + 1 = 2, which is the count a forward run gives there. Log points
// print only forwards and never stop. The kind of the first guard that passes is returned, in the
// order line, label, instruction.
std::optional<Reason> Session::check_guards(bool forwards) {
  const std::uint64_t cycle = machine_.cycle();
  if (forwards && checked_ == cycle + 1)
    return checked_reason_;
  std::optional<Reason> reason;
  for (Guard* guard : guards_at_[machine_.state().pc]) {
    const Guarded& given = guard->given;
    if (given.condition && !given.condition->holds(machine_))
      continue;
    std::uint64_t hits = 0;
    if (forwards) {
      if (guard->hits.empty() || guard->hits.back() < cycle)
        guard->hits.push_back(cycle);
      hits = guard->hits.size();
    } else {
      hits = static_cast<std::uint64_t>(
                 std::lower_bound(guard->hits.begin(), guard->hits.end(), cycle) -
                 guard->hits.begin()) +
             1;
    }
    if (given.hit && !given.hit->holds(hits))
      continue;
    if (given.log) {
      if (forwards && log_)
        log_(given.log->text(machine_));
      continue;
    }
    if (!reason)
      reason = guard->kind;
  }
  if (forwards) {
    checked_ = cycle + 1;
    checked_reason_ = reason;
  }
  return reason;
}

std::optional<Reason> Session::breakpoint_here() {
  if (const std::optional<Reason> reason = check_guards(true))
    return reason;
  // Only a cycle breakpoint at 0 is checked here; run_forwards looks for later ones with
  // `upper_bound`, which cannot find the current cycle.
  if (machine_.cycle() == 0 && cycle_breaks_.count(0) != 0)
    return Reason::cycle;
  return std::nullopt;
}

void Session::log(const Event& event) {
  // The run is the same every time: what was passed before is in the log already.
  if (event.cycle < explored_)
    return;
  // A very long run with interrupts keeps its latest events: a routine entered before them and
  // still running then shows as a call.
  if (events_.size() >= kMostEvents)
    events_.erase(events_.begin(), events_.begin() + kMostEvents / 2);
  events_.push_back(event);
}

sim::Step Session::step_logged() {
  const int depth = machine_.state().stack_depth;
  const sim::Step step = machine_.step();
  // An entry is logged at the depth before the push, which is the stack slot it fills; a return is
  // logged at the depth after its pop.
  if (step.kind == sim::Step::Kind::interrupt)
    log({step.cycle, depth, true});
  else if (step.kind == sim::Step::Kind::instruction && returni_sites_[step.address])
    log({step.cycle, machine_.state().stack_depth, false});
  explored_ = std::max(explored_, machine_.cycle());
  return step;
}

// True when a cycle breakpoint lies in (from, now]: with from 10, now 12 and a break at 11, the
// run has passed it.
bool Session::passed_cycle_break(std::uint64_t from) const {
  const auto next = cycle_breaks_.upper_bound(from);
  return next != cycle_breaks_.end() && *next <= machine_.cycle();
}

// One quiet step tells whether the program ends here. If it does, the machine stays past the step
// so the end is told in place of a stop one step before it; otherwise the snapshot puts it back.
std::optional<sim::Stop> Session::stopped_here() {
  const sim::Snapshot before = machine_.snapshot();
  sink_->quiet = true;
  const sim::Step step = machine_.step();
  sink_->quiet = false;
  if (step.kind == sim::Step::Kind::stopped)
    return step.stop;
  machine_.restore(before);
  return std::nullopt;
}

Outcome Session::end_outcome(const sim::Stop& stop, std::uint64_t started_at) {
  moving_ = false;
  target_.reset();
  Outcome outcome;
  outcome.reason = Reason::end;
  outcome.stop = stop;
  // A move that starts where the program had already ended does not count as a new end.
  outcome.newly_ended = started_at < stop.cycle;
  return outcome;
}

void Session::start(Move move) {
  moving_ = true;
  move_ = move;
  move_start_ = machine_.cycle();
  target_.reset();
  then_step_over_ = false;
  first_step_done_ = false;
  if (move == Move::step_out) {
    const sim::State& state = machine_.state();
    // Outside every routine there is nothing to step out of, so the move becomes a plain run.
    if (state.stack_depth == 0) {
      move_ = Move::run;
      return;
    }
    const int depth = state.stack_depth - 1;
    // The target is the return address in the top slot, reached once the stack is one level
    // shallower.
    target_ = Return{depth, state.stack[static_cast<std::size_t>(depth)]};
  }
}

// Returns nullopt only when the budget ends with nothing to tell. RETURNI sites are stepped one at
// a time so the log learns of each return; elsewhere the machine runs until a breakpoint, a
// RETURNI site, the step target, a watch, any interrupt (so each entry is logged), the next cycle
// breakpoint or the budget's end.
std::optional<Outcome> Session::run_forwards(std::uint64_t budget_end) {
  for (;;) {
    const sim::State& state = machine_.state();
    const auto arrived = [&]() -> std::optional<Outcome> {
      if (const std::optional<Reason> reason = breakpoint_here())
        return Outcome{*reason, {}, false};
      if (target_ && state.stack_depth == target_->depth && state.pc == target_->pc)
        return Outcome{Reason::step, {}, false};
      return std::nullopt;
    };
    if (returni_sites_[state.pc]) {
      // Stepped by hand, so that the log learns of the return.
      const sim::Step step = step_logged();
      if (step.kind == sim::Step::Kind::stopped)
        return end_outcome(step.stop, move_start_);
      if (passed_cycle_break(step.cycle))
        return Outcome{Reason::cycle, {}, false};
      if (step.kind == sim::Step::Kind::interrupt && exceptions_.interrupt)
        return Outcome{Reason::interrupt, {}, false};
      if (auto outcome = arrived())
        return outcome;
      continue;
    }
    sim::Until until = watches();
    // The breakpoint addresses are also the pause addresses, and the condition below decides
    // whether to stop at each.
    until.addresses = breakpoint_addresses() | returni_sites_;
    if (target_)
      until.addresses.set(target_->pc);
    until.interrupt = true;
    // A breakpoint whose condition, hit count or log point says to run on is passed inside the
    // machine's loop, without a pause; so is a watch whose condition is false.
    watch_reason_.reset();
    until.condition = [this](sim::Pause why) {
      if (why == sim::Pause::port || why == sim::Pause::register_written) {
        watch_reason_ = watch_stops(why);
        return watch_reason_.has_value();
      }
      if (why == sim::Pause::interrupt)
        return true;
      const std::uint8_t pc = machine_.state().pc;
      if (returni_sites_[pc] || (target_ && target_->pc == pc))
        return true;
      return check_guards(true).has_value();
    };
    const auto next_cycle_break = cycle_breaks_.upper_bound(machine_.cycle());
    const std::uint64_t cycle_break =
        next_cycle_break == cycle_breaks_.end() ? UINT64_MAX : *next_cycle_break;
    until.cycle = std::min(cycle_break, budget_end);
    const sim::Paused paused = machine_.run_until(until);
    if (paused.why == sim::Pause::interrupt) {
      // An entry takes two cycles and has already pushed, so it is logged at its first cycle and
      // one level below the current depth.
      log({machine_.cycle() - 2, state.stack_depth - 1, true});
      // The run pauses right after an entry, before it looks at the cycle.
      if (passed_cycle_break(machine_.cycle() - 2)) {
        explored_ = std::max(explored_, machine_.cycle());
        return Outcome{Reason::cycle, {}, false};
      }
    }
    explored_ = std::max(explored_, machine_.cycle());
    switch (paused.why) {
      case sim::Pause::stopped:
        return end_outcome(paused.stop, move_start_);
      case sim::Pause::port:
      case sim::Pause::register_written:
        event_address_ = machine_.last_address();
        // `watch_reason_` was set by the condition that made this pause.
        return Outcome{*watch_reason_, {}, false};
      case sim::Pause::interrupt:
        if (exceptions_.interrupt)
          return Outcome{Reason::interrupt, {}, false};
        break;
      case sim::Pause::cycle:
        if (machine_.cycle() >= cycle_break)
          return Outcome{Reason::cycle, {}, false};
        // The budget's end may fall on a breakpoint or the target, which would otherwise be
        // missed.
        if (auto outcome = arrived())
          return outcome;
        return std::nullopt;
      default:
        break;
    }
    if (auto outcome = arrived())
      return outcome;
  }
}

std::optional<Outcome> Session::advance(std::uint64_t budget) {
  if (!moving_)
    return std::nullopt;
  const std::uint64_t budget_end =
      machine_.cycle() > UINT64_MAX - budget ? UINT64_MAX : machine_.cycle() + budget;
  const auto finish = [&](Outcome outcome) -> Outcome {
    moving_ = false;
    target_.reset();
    if (outcome.reason != Reason::end) {
      // A step's landing counts as a hit of the breakpoints there, and prints their log points.
      check_guards(true);
      if (const std::optional<sim::Stop> stop = stopped_here())
        return end_outcome(*stop, move_start_);
    }
    return outcome;
  };
  for (;;) {
    // Step in, and the first step of next, take one instruction by hand.
    if (move_ == Move::step_in || (move_ == Move::next && !target_)) {
      const int depth = machine_.state().stack_depth;
      const sim::Step step = step_logged();
      if (step.kind == sim::Step::Kind::stopped)
        return finish(end_outcome(step.stop, move_start_));
      if (move_ == Move::step_in)
        return finish({Reason::step, {}, false});
      if (passed_cycle_break(step.cycle))
        return finish({Reason::cycle, {}, false});
      if (step.kind == sim::Step::Kind::interrupt && exceptions_.interrupt)
        return finish({Reason::interrupt, {}, false});
      // The step entered an interrupt before the instruction: the run goes on to the routine's
      // return, then steps the instruction again.
      if (step.kind == sim::Step::Kind::interrupt) {
        // The instruction has not run yet: back from the routine, step over it.
        target_ = Return{depth, step.address};
        then_step_over_ = true;
      } else if (machine_.state().stack_depth > depth) {
        target_ = Return{depth, machine_.state().stack[static_cast<std::size_t>(depth)]};
        then_step_over_ = false;
      } else {
        return finish({Reason::step, {}, false});
      }
      if (const std::optional<Reason> reason = breakpoint_here())
        return finish({*reason, {}, false});
    }
    std::optional<Outcome> outcome = run_forwards(budget_end);
    if (!outcome)
      return std::nullopt;
    // Back from an interrupt during next: without a target, the loop steps over the instruction it
    // interrupted.
    if (outcome->reason == Reason::step && then_step_over_) {
      target_.reset();
      then_step_over_ = false;
      continue;
    }
    return finish(*outcome);
  }
}

Outcome Session::pause() {
  moving_ = false;
  target_.reset();
  return {Reason::pause, {}, false};
}

void Session::go_back_to(std::uint64_t cycle) {
  moving_ = false;
  target_.reset();
  machine_.back_to(cycle);
  // Going back past a change drops the history after this point and the edits and events past it,
  // so a later run follows the machine as it is now.
  if (!edits_.empty() && edits_.back() > machine_.cycle()) {
    // Back before a change: the change is undone, and the run after here is the one it was.
    const std::uint64_t now = machine_.cycle();
    machine_.forget_after(now);
    while (!edits_.empty() && edits_.back() > now)
      edits_.pop_back();
    std::erase_if(events_, [&](const Event& event) { return event.cycle >= now; });
    explored_ = now;
  }
  // The hits passed on the way back are taken back; the one here, if counted, stays.
  for (auto& guards : guards_) {
    for (Guard& guard : guards) {
      // `upper_bound` keeps a hit at the current cycle, so the boundary reached counts as already
      // hit.
      const auto kept = std::upper_bound(guard.hits.begin(), guard.hits.end(), machine_.cycle());
      guard.hits.erase(kept, guard.hits.end());
    }
  }
  checked_ = 0;
}

void Session::change(const sim::State& state) {
  moving_ = false;
  target_.reset();
  machine_.change(state);
  const std::uint64_t now = machine_.cycle();
  // Several changes at one cycle record that cycle once, which keeps `edits_` rising for the
  // `lower_bound` in `reverse_continue`.
  if (edits_.empty() || edits_.back() != now)
    edits_.push_back(now);
  std::erase_if(events_, [&](const Event& event) { return event.cycle >= now; });
  explored_ = now;
  for (auto& guards : guards_) {
    for (Guard& guard : guards)
      std::erase_if(guard.hits, [&](std::uint64_t cycle) { return cycle > now; });
  }
}

Outcome Session::step_back() {
  const std::uint64_t now = machine_.cycle();
  if (now == 0)
    return {Reason::entry, {}, false};
  go_back_to(now - 1);
  return {Reason::step, {}, false};
}

// A cycle breakpoint is a candidate at its boundary. Watched stops are then searched in stretches
// ending at `high`, starting with the history interval and doubling each time: with span S, first
// [now−S, now), then [now−3S, now−S). Each stretch is replayed quietly, recording no hits, and its
// latest stop wins; the search ends once a stretch finds one, reaches cycle 0 or passes below the
// cycle breakpoint's boundary.
Outcome Session::reverse_continue() {
  const std::uint64_t now = machine_.cycle();
  std::optional<std::pair<std::uint64_t, Reason>> best;
  // The latest cycle breakpoint whose boundary lies before this one.
  for (auto it = cycle_breaks_.rbegin(); it != cycle_breaks_.rend(); ++it) {
    const std::uint64_t boundary = boundary_at_or_after(*it);
    if (boundary < now) {
      best = {boundary, Reason::cycle};
      break;
    }
  }
  const sim::Until watched = watches();
  const std::bitset<isa::kMemorySize> addresses = breakpoint_addresses();
  if (addresses.any() || watched.ports.any() || watched.registers.any() || watched.interrupt) {
    // Scan back a stretch at a time, each twice the one before, for the latest stop.
    std::uint64_t high = now;
    std::uint64_t span = sim::kHistoryInterval;
    moving_ = false;
    target_.reset();
    while (high > 0 && (!best || high > best->first)) {
      // The hits so far stay counted until the scan has found where it lands. A stretch starts
      // no earlier than a change inside it: a run from before would not pass through it.
      std::uint64_t low = high > span ? high - span : 0;
      const auto edit = std::lower_bound(edits_.begin(), edits_.end(), high);
      if (edit != edits_.begin() && *std::prev(edit) > low)
        low = *std::prev(edit);
      machine_.back_to(low);
      std::optional<std::pair<std::uint64_t, Reason>> last;
      std::uint8_t last_address = 0;
      // The replay pauses only after it moves, so the stretch's first boundary is checked here by
      // hand.
      if (addresses[machine_.state().pc] && machine_.cycle() < high) {
        if (const std::optional<Reason> reason = check_guards(false))
          last = {machine_.cycle(), *reason};
      }
      sink_->quiet = true;
      for (;;) {
        sim::Until until = watched;
        until.addresses = addresses;
        until.cycle = high;
        std::optional<Reason> reason;
        until.condition = [&](sim::Pause why) {
          reason = why == sim::Pause::address ? check_guards(false) : watch_stops(why);
          return reason.has_value();
        };
        const sim::Paused paused = machine_.run_until(until);
        if (paused.why == sim::Pause::stopped || paused.why == sim::Pause::cycle)
          break;
        // A write or an entry just before the stretch's end stops at its end; the current
        // boundary's own is where the scan began.
        const std::uint64_t at = machine_.cycle();
        // A pause at `high` itself counts only for a watch or an entry in an earlier stretch,
        // since the current boundary's own stop is the one being left.
        if (at < high || (at == high && paused.why != sim::Pause::address && high < now)) {
          last = {at, *reason};
          last_address = machine_.last_address();
        }
        if (at >= high)
          break;
      }
      sink_->quiet = false;
      if (last) {
        if (!best || last->first > best->first) {
          best = last;
          event_address_ = last_address;
        }
        break;
      }
      high = low;
      span *= 2;
    }
  }
  // With nothing found, the session goes back to the start and says so as an entry.
  if (!best) {
    go_back_to(0);
    return {Reason::entry, {}, false};
  }
  go_back_to(best->first);
  return {best->second, {}, false};
}

// The first frame is the current instruction; each stack slot below it follows, deepest last.
// `passed` is the first event at or after the current cycle, so only events already run are read;
// the latest one at a slot's level tells whether an interrupt pushed that slot and, if so, at
// which cycle.
std::vector<Frame> Session::frames() const {
  const sim::State& state = machine_.state();
  std::vector<Frame> frames{{state.pc, false, 0}};
  const auto passed =
      std::lower_bound(events_.begin(), events_.end(), machine_.cycle(),
                       [](const Event& event, std::uint64_t cycle) { return event.cycle < cycle; });
  for (int level = state.stack_depth - 1; level >= 0; --level) {
    Frame frame{state.stack[static_cast<std::size_t>(level)], false, 0};
    // The slot holds what its last push left: an interrupt entry unless a RETURNI popped it
    // since (a CALL then pushed it again).
    for (auto it = passed; it != events_.begin();) {
      --it;
      if (it->level != level)
        continue;
      if (it->entry) {
        frame.interrupt = true;
        frame.cycle = it->cycle;
      }
      break;
    }
    frames.push_back(frame);
  }
  return frames;
}

}  // namespace rovan::dap
