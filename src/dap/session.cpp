#include "dap/session.h"

#include <algorithm>
#include <utility>

namespace rovan::dap {

/// Hands each OUTPUT on, except while the session only looks ahead.
class Session::Sink : public sim::OutputSink {
 public:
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

sim::Limits with_history(sim::Limits limits) {
  limits.history_interval = sim::kHistoryInterval;
  return limits;
}

/// Interrupt entries and returns the log keeps: 64 MiB.
constexpr std::size_t kMostEvents = std::size_t{1} << 22;

/// Every boundary is an even cycle: each instruction and each interrupt entry takes two.
std::uint64_t boundary_at_or_after(std::uint64_t cycle) {
  return cycle + (cycle & 1);
}

}  // namespace

Session::Session(const image::Words& program, const sim::Stimulus& stimulus, sim::Limits limits,
                 std::function<void(std::uint64_t, std::uint8_t, std::uint8_t)> output)
    : machine_(program, stimulus, with_history(limits)),
      output_(std::move(output)),
      sink_(std::make_unique<Sink>(*this)) {
  machine_.set_output_sink(sink_.get());
  for (std::size_t address = 0; address < isa::kMemorySize; ++address) {
    const isa::Operation operation =
        machine_.instruction_at(static_cast<std::uint8_t>(address)).operation;
    returni_sites_[address] =
        operation == isa::Operation::returni_enable || operation == isa::Operation::returni_disable;
  }
}

Session::~Session() = default;

void Session::set_line_breakpoints(const std::bitset<isa::kMemorySize>& addresses) {
  line_breaks_ = addresses;
}
void Session::set_label_breakpoints(const std::bitset<isa::kMemorySize>& addresses) {
  label_breaks_ = addresses;
}
void Session::set_instruction_breakpoints(const std::bitset<isa::kMemorySize>& addresses) {
  instruction_breaks_ = addresses;
}
void Session::set_cycle_breakpoints(std::set<std::uint64_t> cycles) {
  cycle_breaks_ = std::move(cycles);
}

std::bitset<isa::kMemorySize> Session::breakpoint_addresses() const {
  return line_breaks_ | label_breaks_ | instruction_breaks_;
}

std::optional<Reason> Session::breakpoint_here() const {
  const std::uint8_t pc = machine_.state().pc;
  if (line_breaks_[pc])
    return Reason::breakpoint;
  if (label_breaks_[pc])
    return Reason::label;
  if (instruction_breaks_[pc])
    return Reason::instruction;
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
  if (step.kind == sim::Step::Kind::interrupt)
    log({step.cycle, depth, true});
  else if (step.kind == sim::Step::Kind::instruction && returni_sites_[step.address])
    log({step.cycle, machine_.state().stack_depth, false});
  explored_ = std::max(explored_, machine_.cycle());
  return step;
}

bool Session::passed_cycle_break(std::uint64_t from) const {
  const auto next = cycle_breaks_.upper_bound(from);
  return next != cycle_breaks_.end() && *next <= machine_.cycle();
}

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
    if (state.stack_depth == 0) {
      move_ = Move::run;
      return;
    }
    const int depth = state.stack_depth - 1;
    target_ = Return{depth, state.stack[static_cast<std::size_t>(depth)]};
  }
}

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
      if (auto outcome = arrived())
        return outcome;
      continue;
    }
    sim::Until until;
    until.addresses = breakpoint_addresses() | returni_sites_;
    if (target_)
      until.addresses.set(target_->pc);
    until.interrupt = true;
    const auto next_cycle_break = cycle_breaks_.upper_bound(machine_.cycle());
    const std::uint64_t cycle_break =
        next_cycle_break == cycle_breaks_.end() ? UINT64_MAX : *next_cycle_break;
    until.cycle = std::min(cycle_break, budget_end);
    const sim::Paused paused = machine_.run_until(until);
    if (paused.why == sim::Pause::interrupt) {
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
      case sim::Pause::cycle:
        if (machine_.cycle() >= cycle_break)
          return Outcome{Reason::cycle, {}, false};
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
      if (const std::optional<sim::Stop> stop = stopped_here())
        return end_outcome(*stop, move_start_);
    }
    return outcome;
  };
  for (;;) {
    if (move_ == Move::step_in || (move_ == Move::next && !target_)) {
      const int depth = machine_.state().stack_depth;
      const sim::Step step = step_logged();
      if (step.kind == sim::Step::Kind::stopped)
        return finish(end_outcome(step.stop, move_start_));
      if (move_ == Move::step_in)
        return finish({Reason::step, {}, false});
      if (passed_cycle_break(step.cycle))
        return finish({Reason::cycle, {}, false});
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
}

Outcome Session::step_back() {
  const std::uint64_t now = machine_.cycle();
  if (now == 0)
    return {Reason::entry, {}, false};
  go_back_to(now - 1);
  return {Reason::step, {}, false};
}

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
  const std::bitset<isa::kMemorySize> addresses = breakpoint_addresses();
  if (addresses.any()) {
    // Scan back a stretch at a time, each twice the one before, for the latest hit.
    std::uint64_t high = now;
    std::uint64_t span = sim::kHistoryInterval;
    while (high > 0 && (!best || high > best->first)) {
      go_back_to(high > span ? high - span : 0);
      std::optional<std::uint64_t> last;
      if (addresses[machine_.state().pc] && machine_.cycle() < high)
        last = machine_.cycle();
      sink_->quiet = true;
      for (;;) {
        sim::Until until;
        until.addresses = addresses;
        until.cycle = high;
        const sim::Paused paused = machine_.run_until(until);
        if (paused.why != sim::Pause::address || machine_.cycle() >= high)
          break;
        last = machine_.cycle();
      }
      sink_->quiet = false;
      if (last) {
        if (!best || *last > best->first)
          best = {*last, Reason::breakpoint};
        break;
      }
      high = high > span ? high - span : 0;
      span *= 2;
    }
  }
  if (!best) {
    go_back_to(0);
    return {Reason::entry, {}, false};
  }
  go_back_to(best->first);
  if (best->second == Reason::cycle)
    return {Reason::cycle, {}, false};
  return {breakpoint_here().value_or(Reason::breakpoint), {}, false};
}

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
