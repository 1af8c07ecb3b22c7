// The ways of driving the machine agree on generated runs: running to a boundary equals stepping
// there, a run pauses where a step-by-step search pauses, and going back through the history
// and stepping on equals the straight run from reset, state by state.

#include <gtest/gtest.h>

#include <random>

#include "tests/sim/generated.h"
#include "tests/sim/program.h"

namespace rovan::sim {
namespace {

using namespace testing;

struct Random {
  std::mt19937* engine;
  unsigned operator()(unsigned below) const {
    return std::uniform_int_distribution<unsigned>(0, below - 1)(*engine);
  }
};

TEST(MachineProperties, RunningToABoundaryEqualsSteppingThere) {
  std::mt19937 engine(11);
  const Random pick{&engine};
  for (int n = 0; n < 300; ++n) {
    GeneratedRun run = generate_run(pick);
    run.limits.fast_forward = n % 2 == 0;
    const Stepped stepped = step_from_reset(run);
    // To every few boundaries in turn, each run starting where the last paused.
    Machine machine(run.program, run.stimulus, run.limits);
    std::uint64_t target = 0;
    for (;;) {
      target += 2 * (1 + pick(300));
      Until until;
      until.cycle = target;
      const Paused paused = machine.run_until(until);
      if (paused.why == Pause::stopped) {
        EXPECT_EQ(stepped.stop, paused.stop) << "run " << n;
        EXPECT_EQ(stepped.stop.cycle, machine.cycle()) << "run " << n;
        break;
      }
      ASSERT_EQ(Pause::cycle, paused.why);
      ASSERT_EQ(target, machine.cycle()) << "run " << n;
      ASSERT_EQ(stepped.boundaries[target / 2], machine.snapshot())
          << "run " << n << ": " << describe(machine.snapshot()) << " / "
          << describe(stepped.boundaries[target / 2]);
    }
    // And straight to the stop.
    Machine straight(run.program, run.stimulus, run.limits);
    EXPECT_EQ(stepped.stop, straight.run_until().stop) << "run " << n;
    EXPECT_EQ(stepped.boundaries.back(), straight.snapshot()) << "run " << n;
  }
}

TEST(MachineProperties, AProgramWithoutAChangeOfFlowRunsRoundAndRound) {
  // No block ends anywhere: the run goes round the memory, its instructions counted exactly.
  GeneratedRun run;
  for (unsigned address = 0; address < 256; ++address)
    run.program[address] = word::add(address % 3, 1);
  run.stimulus.interrupts = {777};
  run.limits.max_cycles = 5001;
  const Stepped stepped = step_from_reset(run);
  for (const std::uint64_t target : {510u, 512u, 514u, 4000u}) {
    Machine machine(run.program, run.stimulus, run.limits);
    Until until;
    until.cycle = target;
    ASSERT_EQ(Pause::cycle, machine.run_until(until).why);
    EXPECT_EQ(stepped.boundaries[target / 2], machine.snapshot()) << target;
  }
  Machine machine(run.program, run.stimulus, run.limits);
  EXPECT_EQ(stepped.stop, machine.run_until().stop);
  EXPECT_EQ(stepped.boundaries.back(), machine.snapshot());
  // 2500 instructions: nine rounds of 85 ADDs to s1, then 65 more among addresses 00 to C3.
  EXPECT_EQ((9 * 85 + 65) % 256, machine.state().registers[1]);
}

TEST(MachineProperties, GoingBackThenSteppingEqualsTheRunFromReset) {
  std::mt19937 engine(12);
  const Random pick{&engine};
  for (int n = 0; n < 200; ++n) {
    const GeneratedRun run = generate_run(pick);
    const Stepped stepped = step_from_reset(run);
    Machine machine(run.program, run.stimulus, run.limits);
    machine.run_until();
    for (int back = 0; back < 10; ++back) {
      const std::uint64_t cycle = pick(static_cast<unsigned>(stepped.stop.cycle + 1));
      const std::uint64_t boundary = machine.back_to(cycle);
      ASSERT_EQ(cycle & ~std::uint64_t{1}, boundary) << "run " << n;
      for (std::uint64_t at = boundary; at < stepped.stop.cycle && at < boundary + 40; at += 2) {
        ASSERT_EQ(stepped.boundaries[at / 2], machine.snapshot())
            << "run " << n << " back to " << cycle << ", at " << at;
        machine.step();
      }
    }
  }
}

TEST(MachineProperties, EveryDriveAgreesWithStepping) {
  std::mt19937 engine(13);
  const Random pick{&engine};
  for (int n = 0; n < 300; ++n) {
    const GeneratedRun run = generate_run(pick);
    const std::string disagreement = drive_and_check(run, pick, 40);
    ASSERT_EQ("", disagreement) << "run " << n;
  }
}

TEST(MachineProperties, TheHistoryStaysSmallOnALongRun) {
  // A counting loop for 10^7 cycles with a snapshot due every 64: 156,250 taken, thinned to a
  // few hundred for each doubling of the run, the newest still 64 cycles apart.
  image::Words program{};
  program[0] = isa::encode_word({isa::Operation::add, isa::Condition::always, 0, 0, 1, false});
  program[1] = isa::encode_word({isa::Operation::jump, isa::Condition::always, 0, 0, 0, false});
  Limits limits;
  limits.max_cycles = 10'000'000;
  limits.history_interval = 64;
  Machine machine(program, {}, limits);
  machine.run_until();
  EXPECT_LT(machine.history_bytes(), std::size_t{2} << 20);
  for (const std::uint64_t cycle : {9'999'998u, 9'990'000u, 5'000'002u, 4u}) {
    EXPECT_EQ(cycle, machine.back_to(cycle));
    EXPECT_EQ(cycle / 2 % 2, machine.state().pc);
    EXPECT_EQ(static_cast<std::uint8_t>((cycle + 2) / 4), machine.state().registers[0]);
  }
}

}  // namespace
}  // namespace rovan::sim
