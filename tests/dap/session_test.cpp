// The debug session in-process: every stop against a fresh run to the same cycle (what
// `rovan-sim -n C` stops at), each move's own rule, the frames and the console.
#include "dap/session.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dap/firmware.h"
#include "sim/report.h"

namespace rovan::dap {
namespace {

// A loop that calls a routine calling another, and an interrupt routine that counts and shows
// its count, raised at a few cycles chosen to land in each of them.
constexpr const char* kSource =
    "            NAMEREG s0, count\n"  // line 0
    "            NAMEREG s1, acc\n"
    "start:      LOAD    count, 00\n"  // line 2
    "            ENABLE  INTERRUPT\n"
    "loop:       CALL    bump\n"  // line 4
    "            OUTPUT  acc, 01\n"
    "            ADD     count, 01\n"
    "            JUMP    NZ, loop\n"
    "done:       JUMP    done\n"  // line 8
    "\n"
    "bump:       ADD     acc, 03\n"  // line 10
    "            CALL    twice\n"
    "            RETURN\n"
    "twice:      ADD     acc, acc\n"  // line 13
    "            RETURN\n"
    "            ADDRESS 80\n"
    "isr:        ADD     s2, 01\n"  // line 16
    "            OUTPUT  s2, 02\n"
    "            RETURNI ENABLE\n"
    "            ADDRESS FF\n"
    "            JUMP    isr\n";

// Interrupt requests at these cycles. The fixture and every fresh reference run use the same
// stimulus, so both see the same interrupts.
sim::Stimulus stimulus() {
  sim::Stimulus stimulus;
  stimulus.interrupts = {41, 300, 333, 1001, 2500, 7000};
  return stimulus;
}

// One output as the callback was told it. The defaulted == lets whole vectors be compared.
struct Printed {
  std::uint64_t cycle;
  std::uint8_t port;
  std::uint8_t value;
  friend bool operator==(const Printed&, const Printed&) = default;
};

// Drives one Session over the assembled kSource and checks it against fresh sim::Machine runs
// built from the same words, stimulus and limits.
class SessionTest : public ::testing::Test {
 protected:
  // The stimulus is a parameter so LongSessionTest can run with a request every 1000 cycles.
  // session_ is declared last, so the firmware_, stimulus_ and limits_ it reads are built before
  // it.
  explicit SessionTest(sim::Stimulus given = stimulus())
      : firmware_(firmware_from_source("test.rvn", kSource)),
        stimulus_(std::move(given)),
        session_(firmware_.words, stimulus_, limits_,
                 [this](std::uint64_t cycle, std::uint8_t port, std::uint8_t value) {
                   // Records every output the session tells, in the order told.
                   printed_.push_back({cycle, port, value});
                 }) {}

  std::uint8_t address_of(std::size_t line) const {
    return firmware_.instruction_from(line)->second;
  }
  // at() throws for a name that is no label.
  std::uint8_t label(const std::string& name) const { return firmware_.labels.at(name); }

  /// The machine a fresh run leaves at `cycle`'s boundary: rovan-sim -n CYCLE.
  struct Reference {
    sim::State state;
    std::uint64_t cycle;
    std::string stop_line;
  };
  // Copies limits_ and caps max_cycles at the given cycle, so run_until stops at that boundary as
  // rovan-sim -n would.
  Reference reference(std::uint64_t cycle) const {
    sim::Limits limits = limits_;
    limits.max_cycles = cycle;
    sim::Machine machine(firmware_.words, stimulus_, limits);
    const sim::Stop stop = machine.run_until().stop;
    return {machine.state(), machine.cycle(), sim::stop_line(stop, machine.state())};
  }
  /// The session's machine is where a fresh run to its cycle is.
  void expect_exact(const std::string& where) {
    // The cycle is asserted first, because states compared at different cycles would say nothing.
    const Reference expected = reference(session_.machine().cycle());
    ASSERT_EQ(expected.cycle, session_.machine().cycle()) << where;
    EXPECT_TRUE(expected.state == session_.machine().state())
        << where << "\n  expected " << expected.stop_line;
  }
  // Starts the move and calls advance(1000) until it gives an Outcome; an unfinished move gives
  // none.
  Outcome move(Move kind) {
    session_.start(kind);
    for (;;) {
      if (const std::optional<Outcome> outcome = session_.advance(1000))
        return *outcome;
    }
  }

  Firmware firmware_;
  sim::Stimulus stimulus_;
  sim::Limits limits_;
  // Filled by the session's output callback.
  std::vector<Printed> printed_;
  Session session_;
};

TEST_F(SessionTest, EveryMoveOfARandomWalkLandsOnTheForwardRunsState) {
  // There is one line breakpoint, at twice (0A), plus cycle breakpoints at 1500 and 4321. The
  // fixed seed 29 makes the 400 moves the same on every run.
  session_.set_line_breakpoints(std::bitset<256>().set(address_of(13)));
  session_.set_cycle_breakpoints({1500, 4321});
  std::mt19937 random(29);
  for (int i = 0; i < 400; ++i) {
    // Six kinds: four forward moves through move(), then step_back and reverse_continue.
    const int kind = static_cast<int>(random() % 6);
    Outcome outcome;
    switch (kind) {
      case 0:
        outcome = move(Move::step_in);
        break;
      case 1:
        outcome = move(Move::next);
        break;
      case 2:
        outcome = move(Move::step_out);
        break;
      case 3:
        outcome = move(Move::run);
        break;
      case 4:
        outcome = session_.step_back();
        break;
      default:
        outcome = session_.reverse_continue();
        break;
    }
    expect_exact("move " + std::to_string(i) + " of kind " + std::to_string(kind));
    // Stops at the first mismatch, since every later move would start from a wrong state.
    if (HasFailure())
      return;
    // The only line breakpoint is at twice.
    if (outcome.reason == Reason::breakpoint) {
      EXPECT_EQ(address_of(13), session_.machine().state().pc);
    }
    if (outcome.reason == Reason::cycle) {
      const std::uint64_t at = session_.machine().cycle();
      // 1500 is a boundary of this run. 4321 is not, so that breakpoint stops at the next
      // boundary, 4322.
      EXPECT_TRUE(at == 1500 || at == 4322) << at;
    }
  }
}

TEST_F(SessionTest, NextRunsACallToItsReturnAndAnInterruptToItsReturni) {
  move(Move::step_in);  // LOAD
  move(Move::step_in);  // ENABLE INTERRUPT
  // After LOAD and ENABLE INTERRUPT, the PC is at loop's CALL bump.
  ASSERT_EQ(label("loop"), session_.machine().state().pc);
  // next over the CALL runs bump and twice through their RETURNs and stops at the OUTPUT, with the
  // stack empty again.
  EXPECT_EQ(Reason::step, move(Move::next).reason);
  EXPECT_EQ(address_of(5), session_.machine().state().pc);
  EXPECT_EQ(0, session_.machine().state().stack_depth);
  // The request at 41 comes during the call's routines: one next still ends after the call.
  ASSERT_LT(session_.machine().cycle(), 41u);
  // Up to the boundary where the request raised at 300 is to be taken.
  while (!(session_.machine().irq_pending() && session_.machine().state().ie))
    move(Move::step_in);
  // Taken at the boundary where the pending request is about to be entered.
  const int depth = session_.machine().state().stack_depth;
  const std::uint64_t s2 = session_.machine().state().registers[2];
  const std::uint64_t at = session_.machine().cycle();
  move(Move::next);  // the routine runs to its RETURNI, then the instruction runs
  // The routine adds one to s2, once.
  EXPECT_EQ(s2 + 1, session_.machine().state().registers[2]);
  // The entry, the JUMP at FF, the routine's three instructions and the next instruction take at
  // least twelve cycles.
  EXPECT_GT(session_.machine().cycle(), at + 10);
  // The PC is back below the routine at 80.
  EXPECT_LT(session_.machine().state().pc, 0x80);
  // The instruction after the RETURNI may itself be a CALL, so the depth can rise by one.
  EXPECT_LE(session_.machine().state().stack_depth, depth + 1);
  expect_exact("after next over an interrupt");
}

TEST_F(SessionTest, StepInEntersTheInterruptAndStepOutLeavesIt) {
  session_.set_cycle_breakpoints({300});
  // Stops at the first boundary at or after 300.
  ASSERT_EQ(Reason::cycle, move(Move::run).reason);
  // The request is raised at 300 and taken at the first boundary that sees it.
  while (session_.machine().state().pc != 0xFF)
    move(Move::step_in);
  // After the entry the PC is at the vector FF. frames[0] is there, and frames[1] is the
  // interrupted code.
  const std::vector<Frame> frames = session_.frames();
  ASSERT_GE(frames.size(), 2u);
  EXPECT_TRUE(frames[1].interrupt);
  // The entry took two cycles, so the interrupt frame records the boundary two before now.
  EXPECT_EQ(session_.machine().cycle() - 2, frames[1].cycle);
  // Every older frame is a call.
  for (std::size_t i = 2; i < frames.size(); ++i)
    EXPECT_FALSE(frames[i].interrupt) << i;
  const int depth = session_.machine().state().stack_depth;
  const std::uint8_t interrupted = frames[1].address;
  // step_out runs the JUMP and the routine through RETURNI. That pops the entry's slot and lands
  // on the interrupted address.
  EXPECT_EQ(Reason::step, move(Move::step_out).reason);
  EXPECT_EQ(depth - 1, session_.machine().state().stack_depth);
  EXPECT_EQ(interrupted, session_.machine().state().pc);
  expect_exact("after step out of the interrupt");
}

TEST_F(SessionTest, FramesThroughTwoCallsAndAnInterruptEntryWhileGoingBackAndForth) {
  // The request at 333 is taken inside one of the routines of the loop.
  session_.set_line_breakpoints(std::bitset<256>().set(0x80));
  std::vector<Frame> frames;
  // Each stop is an arrival at isr. Three frames or more means the interrupt was taken inside bump
  // or twice.
  while (frames.size() < 3) {
    ASSERT_EQ(Reason::breakpoint, move(Move::run).reason) << "no entry inside a call";
    frames = session_.frames();
  }
  EXPECT_EQ(0x80, frames[0].address);
  EXPECT_TRUE(frames[1].interrupt);
  for (std::size_t i = 2; i < frames.size(); ++i)
    EXPECT_FALSE(frames[i].interrupt);
  const std::uint64_t at = session_.machine().cycle();
  // Back before the entry (the vector's JUMP, the entry) and forwards again: the same frames,
  // the entry logged once.
  session_.step_back();
  session_.step_back();
  // The PC is back at the interrupted address and the interrupt's frame is gone.
  EXPECT_EQ(frames[1].address, session_.machine().state().pc);
  EXPECT_EQ(frames.size() - 1, session_.frames().size());
  // Stepping forward redoes the entry. The frames must then match field by field, including the
  // entry's cycle.
  while (session_.machine().cycle() < at)
    move(Move::step_in);
  const std::vector<Frame> again = session_.frames();
  ASSERT_EQ(frames.size(), again.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].address, again[i].address);
    EXPECT_EQ(frames[i].interrupt, again[i].interrupt);
    EXPECT_EQ(frames[i].cycle, again[i].cycle);
  }
  // Returned from: the slot is a call's again when a CALL pushes it next.
  move(Move::step_out);
  // No frame left is an interrupt's.
  for (const Frame& frame : session_.frames())
    EXPECT_FALSE(frame.interrupt);
}

TEST_F(SessionTest, CycleBreakpointsHoldGoingForwardsAndBackwards) {
  // Both cycles are odd, so each stop is at the next boundary: 777 gives 778 and 2001 gives 2002.
  session_.set_cycle_breakpoints({777, 2001});
  EXPECT_EQ(Reason::cycle, move(Move::run).reason);
  EXPECT_EQ(778u, session_.machine().cycle());
  EXPECT_EQ(Reason::cycle, move(Move::run).reason);
  EXPECT_EQ(2002u, session_.machine().cycle());
  // Going back stops at 778 again. Nothing holds before it, so the next reverse reaches cycle 0
  // with reason entry.
  EXPECT_EQ(Reason::cycle, session_.reverse_continue().reason);
  EXPECT_EQ(778u, session_.machine().cycle());
  EXPECT_EQ(Reason::entry, session_.reverse_continue().reason);
  EXPECT_EQ(0u, session_.machine().cycle());
}

// Boundaries the run reaches without looking at the cycle itself: the end of an interrupt entry,
// and of a RETURNI the session steps by hand to log it.
TEST_F(SessionTest, ACycleBreakpointHoldsAtTheEndOfAnEntryAndOfAReturni) {
  const std::uint8_t returni = address_of(18);
  // Zero means not found yet.
  std::uint64_t entered = 0;
  std::uint64_t returned = 0;
  while (entered == 0 || returned == 0) {
    const sim::State& state = session_.machine().state();
    const std::uint64_t at = session_.machine().cycle();
    // A request is entered at this step when one is pending and IE is set.
    const bool entering = session_.machine().irq_pending() && state.ie;
    const bool returning = state.pc == returni;
    ASSERT_EQ(Reason::step, move(Move::step_in).reason);
    // An entry and a RETURNI each take two cycles, so the boundary after the step is at + 2.
    if (entering && entered == 0)
      entered = at + 2;
    if (returning && returned == 0)
      returned = at + 2;
  }
  // For each boundary, go back to 0 with no cycle breakpoints, then set one at boundary − 1. The
  // first boundary at or after it is the end of the entry or the RETURNI: a step from 300 ends at
  // 302, and a breakpoint at 301 stops there.
  for (const std::uint64_t boundary : {entered, returned}) {
    session_.set_cycle_breakpoints({});
    EXPECT_EQ(Reason::entry, session_.reverse_continue().reason);
    session_.set_cycle_breakpoints({boundary - 1});
    EXPECT_EQ(Reason::cycle, move(Move::run).reason) << boundary;
    EXPECT_EQ(boundary, session_.machine().cycle());
  }
}

/// The boundaries of a fresh run, stepped one at a time, where the PC is `address` and `holds`
/// says yes: where a conditional breakpoint is to stop, found without the session.
std::vector<std::uint64_t> reference_hits(const Firmware& firmware, const sim::Stimulus& stimulus,
                                          std::uint8_t address,
                                          const std::function<bool(const sim::Machine&)>& holds,
                                          std::size_t count) {
  // Checks the PC and the predicate before each step, so a hit is the boundary where the
  // instruction at address is about to run. If the run stops first, fewer cycles than count are
  // returned.
  sim::Machine machine(firmware.words, stimulus, sim::Limits{});
  std::vector<std::uint64_t> cycles;
  while (cycles.size() < count) {
    if (machine.state().pc == address && holds(machine))
      cycles.push_back(machine.cycle());
    if (machine.step().kind == sim::Step::Kind::stopped)
      break;
  }
  return cycles;
}

TEST_F(SessionTest, AConditionStopsAtEachBoundaryWhereTheRunSatisfiesItBothWays) {
  struct Case {
    const char* condition;
    std::size_t line;
    std::function<bool(const sim::Machine&)> holds;
  };
  // Reads register i of a machine.
  const auto r = [](const sim::Machine& m, int i) { return m.state().registers[i]; };
  const Case cases[] = {
      {"count >= 03", 13, [&](const sim::Machine& m) { return r(m, 0) >= 3; }},
      {"acc >= 80 and not (Z or count < 04)", 5,
       [&](const sim::Machine& m) { return r(m, 1) >= 0x80 && !m.state().z && r(m, 0) >= 4; }},
      {"s2 != 00 and not IE", 17,
       [&](const sim::Machine& m) { return r(m, 2) != 0 && !m.state().ie; }},
      {"cycle >= 300 and out 02 >= 01", 16,
       [&](const sim::Machine& m) { return m.cycle() >= 300 && m.last_output(2) >= 1; }},
      {"count > s2 or cycle <= 20", 6,
       [&](const sim::Machine& m) { return r(m, 0) > r(m, 2) || m.cycle() <= 20; }},
  };
  for (const Case& c : cases) {
    const std::uint8_t address = address_of(c.line);
    const std::vector<std::uint64_t> expected =
        reference_hits(firmware_, stimulus_, address, c.holds, 4);
    ASSERT_EQ(4u, expected.size()) << c.condition << ": the case is to stop four times";
    // A separate session per case, its outputs dropped.
    Session session(firmware_.words, stimulus_, limits_, [](auto...) {});
    // A breakpoint is an address, a condition, a hit condition and a log message; only the
    // condition is set here.
    session.set_breakpoints(
        Reason::breakpoint,
        {{address, Expression::compile(c.condition, firmware_, c.line), {}, {}}});
    std::vector<std::uint64_t> stops;
    // A run moves off the boundary it starts on, so a hit at cycle 0 is checked here. This matches
    // reference_hits, which looks before its first step.
    if (session.breakpoint_here())
      stops.push_back(0);
    while (stops.size() < 4) {
      session.start(Move::run);
      std::optional<Outcome> outcome;
      while (!(outcome = session.advance(1000))) {
      }
      ASSERT_EQ(Reason::breakpoint, outcome->reason) << c.condition;
      stops.push_back(session.machine().cycle());
    }
    EXPECT_EQ(expected, stops) << c.condition;
    // From the fourth hit, one reverse continue lands on the third.
    EXPECT_EQ(Reason::breakpoint, session.reverse_continue().reason) << c.condition;
    EXPECT_EQ(expected[2], session.machine().cycle()) << c.condition;
  }
}

TEST_F(SessionTest, ExceptionFiltersAndDataBreakpointsStopAfterTheirEventBothWays) {
  struct Case {
    const char* what;
    std::function<void(Session&)> set;
    Reason reason;
    /// Whether the step just taken by a fresh run makes the boundary after it a stop.
    std::function<bool(const sim::Step&, const sim::Machine&)> stops;
  };
  // A register counts as written by an instruction that names it as x and whose operation is INPUT
  // or at or before rl in the Operation order.
  const auto written = [](const sim::Step& step, const sim::Machine& m, unsigned r) {
    const isa::Instruction& in = m.instruction_at(step.address);
    return step.kind == sim::Step::Kind::instruction && in.x == r &&
           (in.operation <= isa::Operation::rl || in.operation == isa::Operation::input);
  };
  // The port is register y's value in register form, or else the immediate. It is read after the
  // step, which an OUTPUT leaves unchanged.
  const auto output_to = [](const sim::Step& step, const sim::Machine& m, unsigned port) {
    const isa::Instruction& in = m.instruction_at(step.address);
    return step.kind == sim::Step::Kind::instruction && in.operation == isa::Operation::output &&
           (in.register_form ? m.state().registers[in.y] : in.value) == port;
  };
  const Case cases[] = {
      {"every interrupt entry",
       [](Session& s) {
         // Interrupt entries on, no output ports.
         s.set_exceptions({true, {}});
       },
       Reason::interrupt,
       [](const sim::Step& step, const sim::Machine&) {
         return step.kind == sim::Step::Kind::interrupt;
       }},
      {"OUTPUT to port 02",
       [](Session& s) {
         // Only port 02, which only the interrupt routine writes.
         s.set_exceptions({false, std::bitset<256>().set(2)});
       },
       Reason::output,
       [&](const sim::Step& step, const sim::Machine& m) { return output_to(step, m, 2); }},
      {"port 01 written with acc over 40",
       [&](Session& s) {
         s.set_data_breakpoints({{true, 1, Expression::compile("acc > 40", firmware_, 5)}});
       },
       Reason::data,
       [&](const sim::Step& step, const sim::Machine& m) {
         return output_to(step, m, 1) && m.state().registers[1] > 0x40;
       }},
      {"acc written",
       [](Session& s) {
         // false marks a register: s1, on any write.
         s.set_data_breakpoints({{false, 1, {}}});
       },
       Reason::data,
       [&](const sim::Step& step, const sim::Machine& m) { return written(step, m, 1); }},
      {"s2 written, and count, when it is 03",
       [&](Session& s) {
         // s2 on any write; s0 only where count is 03 after the write.
         s.set_data_breakpoints(
             {{false, 2, {}}, {false, 0, Expression::compile("count == 03", firmware_, 6)}});
       },
       Reason::data,
       [&](const sim::Step& step, const sim::Machine& m) {
         return written(step, m, 2) || (written(step, m, 0) && m.state().registers[0] == 3);
       }},
  };
  for (const Case& c : cases) {
    // The expected stops are the boundaries just after each matching step, since the cycle is read
    // after step() returns.
    sim::Machine reference(firmware_.words, stimulus_, sim::Limits{});
    std::vector<std::uint64_t> expected;
    while (expected.size() < 4) {
      const sim::Step step = reference.step();
      // Each case must see four events before the run ends.
      ASSERT_NE(sim::Step::Kind::stopped, step.kind) << c.what;
      if (c.stops(step, reference))
        expected.push_back(reference.cycle());
    }
    Session session(firmware_.words, stimulus_, limits_, [](auto...) {});
    c.set(session);
    std::vector<std::uint64_t> stops;
    while (stops.size() < 4) {
      session.start(Move::run);
      std::optional<Outcome> outcome;
      while (!(outcome = session.advance(1000))) {
      }
      ASSERT_EQ(c.reason, outcome->reason) << c.what;
      stops.push_back(session.machine().cycle());
    }
    EXPECT_EQ(expected, stops) << c.what;
    // From the fourth stop, two reverse continues land on the third and then the second.
    EXPECT_EQ(c.reason, session.reverse_continue().reason) << c.what;
    EXPECT_EQ(expected[2], session.machine().cycle()) << c.what;
    EXPECT_EQ(c.reason, session.reverse_continue().reason) << c.what;
    EXPECT_EQ(expected[1], session.machine().cycle()) << c.what;
  }
}

TEST_F(SessionTest, HitCountsAndLogPointsCountHitsForwardsOnlyOnce) {
  const std::uint8_t twice = label("twice");
  // The first nine arrivals at twice.
  const std::vector<std::uint64_t> passes = reference_hits(
      firmware_, stimulus_, twice, [](const sim::Machine&) { return true; }, 9);
  const std::uint8_t bump = label("bump");
  // Up to 100 arrivals at bump, trimmed below to those already passed.
  std::vector<std::uint64_t> logged = reference_hits(
      firmware_, stimulus_, bump, [](const sim::Machine&) { return true; }, 100);
  std::vector<std::string> log;
  session_.set_log([&](const std::string& text) { log.push_back(text); });
  // twice stops on every third hit ("% 3"). bump only logs, and {{Z}} is written as a literal {Z}.
  session_.set_breakpoints(
      Reason::label,
      {{twice, {}, HitCondition::parse("% 3"), {}},
       {bump, {}, {}, LogMessage::parse("acc {acc} at {cycle}, {{Z}} {Z}", firmware_, 10)}});
  ASSERT_EQ(Reason::label, move(Move::run).reason);
  // The first stop is the third arrival.
  EXPECT_EQ(passes[2], session_.machine().cycle());
  // Going back takes hits back: the third hit from here is the same one again.
  session_.step_back();
  session_.step_back();
  move(Move::step_in);
  move(Move::step_in);
  ASSERT_EQ(Reason::label, move(Move::run).reason);
  EXPECT_EQ(passes[5], session_.machine().cycle());
  ASSERT_EQ(Reason::label, move(Move::run).reason);
  EXPECT_EQ(passes[8], session_.machine().cycle());
  // Each bump passed printed once, whatever went back and forth.
  std::erase_if(logged, [&](std::uint64_t at) { return at > session_.machine().cycle(); });
  ASSERT_EQ(logged.size(), log.size());
  sim::Limits limits;
  // A machine keeping snapshots every 64 cycles, run to its end, can go back to each logged
  // boundary and rebuild the text the log should hold.
  limits.history_interval = 64;
  sim::Machine machine(firmware_.words, stimulus_, limits);
  machine.run_until();
  for (std::size_t i = 0; i < logged.size(); ++i) {
    machine.back_to(logged[i]);
    // The literal {Z}, then Z's value as 1 or 0.
    EXPECT_EQ("acc " + isa::hex_byte(machine.state().registers[1]) + " at " +
                  std::to_string(logged[i]) + ", {Z} " + (machine.state().z ? "1" : "0"),
              log[i]);
  }
}

TEST_F(SessionTest, OutputsAreToldOnceEachTimeTheRunPassesThemForwards) {
  const Outcome end = move(Move::run);
  ASSERT_EQ(Reason::end, end.reason);
  // The first arrival at the end is a new one.
  EXPECT_TRUE(end.newly_ended);
  std::vector<Printed> expected;
  {
    // Collects the outputs of a plain machine run over the same program.
    struct Sink : sim::OutputSink {
      std::vector<Printed>* into;
      void output(std::uint64_t cycle, std::uint8_t port, std::uint8_t value) override {
        into->push_back({cycle, port, value});
      }
    } sink;
    sink.into = &expected;
    sim::Machine machine(firmware_.words, stimulus_, limits_);
    machine.set_output_sink(&sink);
    // The session and the plain run end with the same stop.
    EXPECT_EQ(end.stop, machine.run_until().stop);
  }
  EXPECT_EQ(expected, printed_);
  // Going back tells nothing; running over the last 20 cycles again tells their outputs again.
  printed_.clear();
  const std::uint64_t last = session_.machine().cycle();
  // Ten steps back from the end tell no outputs. The tail kept below covers the last 20 cycles, at
  // two cycles per instruction.
  for (int i = 0; i < 10; ++i)
    session_.step_back();
  EXPECT_TRUE(printed_.empty());
  const Outcome again = move(Move::run);
  EXPECT_EQ(Reason::end, again.reason);
  // Reaching the end again counts as newly ended once more.
  EXPECT_TRUE(again.newly_ended);
  std::vector<Printed> tail;
  for (const Printed& printed : expected)
    if (printed.cycle >= last - 20)
      tail.push_back(printed);
  EXPECT_EQ(tail, printed_);
  // At the end, a move forwards ends where it is, and not newly.
  EXPECT_FALSE(move(Move::step_in).newly_ended);
}

TEST_F(SessionTest, AChangedStateRunsOnAsAFreshRunFromItAndForgetsTheOldFuture) {
  // Far into the run, past a few interrupt entries, so that the history after it is long.
  session_.set_cycle_breakpoints({2600});
  ASSERT_EQ(Reason::cycle, move(Move::run).reason);
  session_.set_cycle_breakpoints({});
  const std::uint64_t at = session_.machine().cycle();
  // The fresh run: the forward run's snapshot at this boundary, with the same edit.
  sim::Limits limits = limits_;
  limits.history_interval = sim::kHistoryInterval;
  sim::Machine fresh(firmware_.words, stimulus_, limits);
  ASSERT_EQ(at, fresh.back_to(at));
  // The edit is made on the snapshot. count at F0 ends the loop sooner, and clearing ie stops
  // further entries.
  sim::Snapshot changed = fresh.snapshot();
  changed.state.registers[0] = 0xF0;  // count: the loop ends sooner
  changed.state.z = !changed.state.z;
  changed.state.ie = false;  // no more interrupts
  EXPECT_FALSE(changed.state == session_.machine().state());
  // change replaces the session's state at this boundary.
  session_.change(changed.state);
  sim::Machine reference(firmware_.words, stimulus_, limits_);
  // A machine restored from the changed snapshot gives the end the session must reach.
  reference.restore(changed);
  const sim::Stop expected = reference.run_until().stop;
  printed_.clear();
  const Outcome end = move(Move::run);
  ASSERT_EQ(Reason::end, end.reason);
  EXPECT_EQ(expected, end.stop);
  EXPECT_TRUE(reference.state() == session_.machine().state());
  EXPECT_FALSE(printed_.empty());
  // Port 02 is written only by the interrupt routine.
  for (const Printed& printed : printed_)
    EXPECT_NE(2, printed.port) << "an interrupt routine ran after interrupts were disabled";
  // Going back within the changed run lands on its states.
  for (int i = 0; i < 30; ++i)
    session_.step_back();
  // A machine restored from the change and run to the session's cycle gives the state that going
  // back must land on.
  sim::Machine back(firmware_.words, stimulus_, limits_);
  back.restore(changed);
  back.run_until([&] {
    sim::Until until;
    until.cycle = session_.machine().cycle();
    return until;
  }());
  EXPECT_EQ(back.cycle(), session_.machine().cycle());
  EXPECT_TRUE(back.state() == session_.machine().state());
  // Back before the change undoes it: the run is the program's own again, both ways.
  session_.reverse_continue();
  EXPECT_EQ(0u, session_.machine().cycle());
  // A cycle breakpoint four cycles past the change point checks the forward run against the
  // program's own run, without the change.
  session_.set_cycle_breakpoints({at + 4});
  ASSERT_EQ(Reason::cycle, move(Move::run).reason);
  expect_exact("past the undone change");
  session_.set_cycle_breakpoints({});
  ASSERT_EQ(Reason::end, move(Move::run).reason);
  for (int i = 0; i < 5; ++i)
    session_.step_back();
  expect_exact("back from the end of the undone change");
}

// One request every 1000 cycles for the whole run.
sim::Stimulus every_1000() {
  sim::Stimulus stimulus;
  stimulus.interrupt_every = 1000;
  return stimulus;
}

TEST_F(SessionTest, AChangeStaysInTheHistoryHoweverLongTheRunAfterIt) {
  sim::Limits limits = limits_;
  limits.history_interval = 16;  // thinned many times over in this run
  sim::Machine machine(firmware_.words, every_1000(), limits);
  // The change is made at boundary 1000.
  machine.back_to(1000);
  sim::State state = machine.state();
  state.registers[5] = 0x5A;  // no instruction touches s5
  machine.change(state);
  // The run lasts over a million cycles, so history kept every 16 cycles is thinned many times;
  // the change must survive that.
  machine.run_until();
  ASSERT_GT(machine.cycle(), 1'000'000u);
  // Each boundary at or after the change keeps s5 at 5A.
  for (const std::uint64_t cycle : {1000u, 1002u, 5000u, 999'998u}) {
    machine.back_to(cycle);
    EXPECT_EQ(0x5A, machine.state().registers[5]) << cycle;
  }
  // Before the change, s5 is still zero.
  machine.back_to(998);
  EXPECT_EQ(0, machine.state().registers[5]);
}

// The machine waits at `done` for requests that keep coming, so the run ends at the limit of
// ten million cycles.
class LongSessionTest : public SessionTest {
 protected:
  // The same fixture with a request every 1000 cycles.
  LongSessionTest() : SessionTest(every_1000()) {}
};

TEST_F(LongSessionTest, StepBackAndReverseContinueFromTheEndOfTenMillionCycles) {
  session_.set_cycle_breakpoints({});
  const Outcome end = move(Move::run);
  ASSERT_EQ(Reason::end, end.reason);
  const std::uint64_t last = session_.machine().cycle();
  ASSERT_GT(last, 9'000'000u);
  // One step back from the end is two cycles.
  EXPECT_EQ(Reason::step, session_.step_back().reason);
  EXPECT_EQ(last - 2, session_.machine().cycle());
  expect_exact("one step back from the end");
  // A breakpoint at isr (80): reverse continue finds the last arrival there before the end.
  session_.set_line_breakpoints(std::bitset<256>().set(0x80));
  EXPECT_EQ(Reason::breakpoint, session_.reverse_continue().reason);
  expect_exact("reverse continue from the end");
  EXPECT_EQ(0x80, session_.machine().state().pc);
  const std::uint64_t hit = session_.machine().cycle();
  // A second reverse continue finds an earlier arrival.
  EXPECT_EQ(Reason::breakpoint, session_.reverse_continue().reason);
  EXPECT_LT(session_.machine().cycle(), hit);
  expect_exact("a second reverse continue");
}

}  // namespace
}  // namespace rovan::dap
