// bench/run's simulator rows: the machine's loop against the loop it replaced (bench/previous,
// kept for this bench only), timed in alternation in one process, in instructions per second of
// processor time; then the history: what recording costs a forward run, what a step back at the
// end costs, and how much it holds.
//
//   sim_loops CYCLES ROUNDS BENCH.hex [BREAKPOINT...] -- IRQ.hex IRQ.in
//
// Prints one JSON object on standard output. Each run must reach the cycle limit with the same
// state in both loops, so a difference in speed can never come from a difference in work.

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/previous/machine.h"
#include "image/image.h"
#include "sim/machine.h"
#include "sim/stimulus.h"

namespace {

using namespace rovan;

// Times two interpreters of the same program image against each other and prints the fastest round
// of each as one JSON line. Each round runs the bench image on the old loop and on the machine,
// then the interrupt image with its stimulus on both, then the bench image on the machine with
// breakpoints and again with a history. Every machine result is checked against the old loop's
// through Outcome, and any mismatch exits with status 1. Time is the process's processor time from
// CLOCK_PROCESS_CPUTIME_ID, so time spent in other processes is not counted. After the rounds, one
// machine with a history is stepped back near its end to time that and read the history's size.
double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Count : sim::OutputSink {
  // Adding value + 1 lets a zero output still change the sum, so two outputs of 00 give 2, not 0,
  // and a missing output shows up even when every value is zero.
  void output(std::uint64_t, std::uint8_t, std::uint8_t value) override { sum += value + 1; }
  std::uint64_t sum = 0;
};

struct PreviousCount : previous_sim::Observer {
  void output(std::uint64_t, std::uint8_t, std::uint8_t value) override { sum += value + 1; }
  std::uint64_t sum = 0;
};

struct Outcome {
  double seconds;
  std::uint64_t cycle;
  std::uint64_t outputs;
  std::array<std::uint8_t, 16> registers;
  std::uint8_t pc;
};

// The two Stimulus types are distinct, so the fields are copied one by one; both loops must see
// the same inputs, interrupt cycles and period.
previous_sim::Stimulus previous_of(const sim::Stimulus& s) {
  previous_sim::Stimulus p;
  p.inputs = s.inputs;
  p.interrupts = s.interrupts;
  p.interrupt_every = s.interrupt_every;
  return p;
}

Outcome run_previous(const image::Words& program, const sim::Stimulus& stimulus,
                     std::uint64_t cycles) {
  previous_sim::Limits limits;
  limits.max_cycles = cycles;
  PreviousCount count;
  previous_sim::State state;
  const previous_sim::Program& same = program;
  // The clock starts before the call, so the stimulus copy made in the argument list is timed with
  // the run.
  const double start = cpu_seconds();
  const previous_sim::Stop stop =
      previous_sim::run(same, previous_of(stimulus), limits, count, state);
  return {cpu_seconds() - start, stop.cycle, count.sum, state.registers, state.pc};
}

Outcome run_machine(const image::Words& program, const sim::Stimulus& stimulus,
                    std::uint64_t cycles, const std::vector<unsigned>& breakpoints,
                    std::uint64_t history = 0) {
  sim::Limits limits;
  limits.max_cycles = cycles;
  limits.history_interval = history;
  Count count;
  // The clock starts before the machine is built, so construction and breakpoint setup count
  // towards its time, as the stimulus copy does for the old loop.
  const double start = cpu_seconds();
  sim::Machine machine(program, stimulus, limits);
  machine.set_output_sink(&count);
  sim::Until until;
  for (const unsigned address : breakpoints)
    until.addresses.set(address);
  const sim::Paused paused = machine.run_until(until);
  const double seconds = cpu_seconds() - start;
  // A run that pauses at a breakpoint does less work than the old loop, so the timing would mean
  // nothing; the breakpoints given must be addresses the run never reaches.
  if (paused.why != sim::Pause::stopped) {
    std::fprintf(stderr, "sim_loops: a breakpoint was reached at cycle %llu\n",
                 static_cast<unsigned long long>(machine.cycle()));
    std::exit(1);
  }
  return {seconds, paused.stop.cycle, count.sum, machine.state().registers, machine.state().pc};
}

void same_or_fail(const Outcome& a, const Outcome& b, const char* what) {
  // Seconds are left out; everything else a run produced must match exactly.
  if (a.cycle != b.cycle || a.outputs != b.outputs || a.registers != b.registers || a.pc != b.pc) {
    std::fprintf(stderr, "sim_loops: the loops disagree on %s\n", what);
    std::exit(1);
  }
}

// Each row reports the fastest of its rounds.
double best(const std::vector<double>& seconds) {
  return *std::min_element(seconds.begin(), seconds.end());
}

}  // namespace

int main(int argc, char** argv) {
  // Seven arguments is the shortest valid call: no breakpoints, then "--", IRQ.hex and IRQ.in.
  if (argc < 7) {
    std::fprintf(stderr,
                 "usage: sim_loops CYCLES ROUNDS BENCH.hex [BREAKPOINT...] -- IRQ.hex IRQ.in\n");
    return 2;
  }
  const std::uint64_t cycles = std::strtoull(argv[1], nullptr, 10);
  const int rounds = std::atoi(argv[2]);
  const image::Words bench = image::read_image(argv[3]);
  std::vector<unsigned> breakpoints;
  // Arguments up to "--" are breakpoint addresses in hex, so "80 FF" gives 0x80 and 0xFF.
  int arg = 4;
  for (; arg < argc && std::string(argv[arg]) != "--"; ++arg)
    breakpoints.push_back(static_cast<unsigned>(std::strtoul(argv[arg], nullptr, 16)));
  const image::Words irq = image::read_image(argv[arg + 1]);
  const sim::Stimulus irq_stimulus = sim::read_stimulus(argv[arg + 2]);

  std::vector<double> previous_bench, machine_bench, previous_irq, machine_irq, breakpoint_bench,
      history_bench;
  std::uint64_t bench_cycle = 0, irq_cycle = 0;
  for (int round = 0; round < rounds; ++round) {
    // All six runs follow one another in the same order each round, so a slow spell on the host
    // tends to fall on both loops alike.
    const Outcome a = run_previous(bench, {}, cycles);
    const Outcome b = run_machine(bench, {}, cycles, {});
    const Outcome c = run_previous(irq, irq_stimulus, cycles);
    const Outcome d = run_machine(irq, irq_stimulus, cycles, {});
    const Outcome e = run_machine(bench, {}, cycles, breakpoints);
    const Outcome f = run_machine(bench, {}, cycles, {}, sim::kHistoryInterval);
    same_or_fail(a, b, "the bench program");
    same_or_fail(c, d, "the interrupt program");
    // The breakpoint and history runs are compared with the old loop, because neither feature may
    // change what the run does.
    same_or_fail(a, e, "the bench program with breakpoints");
    same_or_fail(a, f, "the bench program with a history");
    previous_bench.push_back(a.seconds);
    machine_bench.push_back(b.seconds);
    previous_irq.push_back(c.seconds);
    machine_irq.push_back(d.seconds);
    breakpoint_bench.push_back(e.seconds);
    history_bench.push_back(f.seconds);
    // Every round has passed the comparison, so the cycles are the same in all of them and the
    // last round's are kept.
    bench_cycle = a.cycle;
    irq_cycle = c.cycle;
  }

  // A step back at the end of the run, and the history's size there.
  sim::Limits limits;
  limits.max_cycles = cycles;
  limits.history_interval = sim::kHistoryInterval;
  sim::Machine machine(bench, {}, limits);
  machine.run_until();
  // Starts far above any measured time, so the first try always sets it.
  double step_back = 1e9;
  for (int i = 0; i < 20; ++i) {
    const std::uint64_t end = machine.cycle();
    const double start = cpu_seconds();
    // Going back two cycles from the stop and then running to the end again returns the machine to
    // the same end, so each of the 20 tries measures the same step back.
    machine.back_to(end - 2);
    step_back = std::min(step_back, cpu_seconds() - start);
    machine.run_until();
  }

  // history_bytes is read after the last run forward, so it is the size held at the end of the
  // run.
  std::printf(
      "{\"cycles\": %llu, \"bench_cycle\": %llu, \"irq_cycle\": %llu, "
      "\"previous_bench\": %.6f, \"machine_bench\": %.6f, \"previous_irq\": %.6f, "
      "\"machine_irq\": %.6f, \"breakpoints\": %.6f, \"history\": %.6f, "
      "\"step_back\": %.9f, \"history_bytes\": %zu}\n",
      static_cast<unsigned long long>(cycles), static_cast<unsigned long long>(bench_cycle),
      static_cast<unsigned long long>(irq_cycle), best(previous_bench), best(machine_bench),
      best(previous_irq), best(machine_irq), best(breakpoint_bench), best(history_bench), step_back,
      machine.history_bytes());
  return 0;
}
