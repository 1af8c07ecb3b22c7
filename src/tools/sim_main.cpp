// rovan-sim: runs a memory image on a model of the processor, exact to the cycle.

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/image.h"
#include "image/labels.h"
#include "image/text.h"
#include "isa/version.h"
#include "platform/platform.h"
#include "sim/machine.h"
#include "sim/report.h"
#include "sim/stimulus.h"
#include "sim/vcd.h"
#include "tools/cli.h"
#include "tools/output_file.h"
#include "tools/streams.h"

namespace {

using namespace rovan;

// Each id is the first field of one kOptions entry; simulate looks options up by these ids with
// line.last().
enum OptionId { kInput, kMaxCycles, kTrace, kLabels, kVcd, kVcdPeriod, kStackDepth };

constexpr tools::OptionSpec kOptions[] = {
    {kInput, 'i', "input", "FILE", "input ports and interrupts (below)"},
    {kMaxCycles, 'n', "max-cycles", "N",
     "run no instruction that would end after cycle N (default 10,000,000)"},
    {kTrace, 't', "trace", "", "every executed instruction and interrupt entry on standard error"},
    {kLabels, 'l', "labels", "FILE", "labels.txt, to show label names in the trace"},
    {kVcd, '\0', "vcd", "FILE", "a waveform of the run for a wave viewer"},
    {kVcdPeriod, '\0', "vcd-period", "TIME",
     "the time of one cycle in the waveform, a whole number and a unit (fs, ps, ns, us, ms or "
     "s): 10ns for a 100 MHz clock (default 1ns)"},
    {kStackDepth, '\0', "stack-depth", "N", "depth of the call stack (default 15)"},
};

/// Half the counter's range, so that no sum of cycles in a run can overflow.
constexpr std::uint64_t kLargestLimit = UINT64_MAX / 2;

// The exit statuses listed here are the two results of simulate: halted or cycle limit, else a
// fault. Usage and file errors arrive by exceptions.
constexpr tools::Tool kTool = {
    "rovan-sim",
    "[options] IMAGE",
    "Runs a memory image (.hex, .dec, .coe or .vhd) on a model of the ROVAN, exact to the\n"
    "cycle. Standard output gets one line per OUTPUT executed: the cycle it started at, the\n"
    "port and the value (\"12 02 48\"). Standard error ends with one line telling why and where\n"
    "the run stopped, and the state of the machine.\n",
    kOptions,
    "Input file, one entry a line, ';' starts a comment:\n"
    "  in PP V1 V2 ...    successive INPUTs from port PP read V1, V2, ..., then the\n"
    "                     last value again; a port without an 'in' line reads 00\n"
    "  interrupt C        raise the interrupt input at cycle C (decimal)\n"
    "  interrupt every N  raise it at cycles N, 2N, 3N, ...\n"
    "Keywords in any case; ports and values are two hexadecimal digits.\n"
    "\n"
    "The run stops at the cycle limit, or when the program halts: a JUMP to its own\n"
    "address while no interrupt can come any more.\n"
    "\n"
    "Exit status:\n"
    "  0  stopped normally\n"
    "  1  a fault: a word that is not an instruction, a call stack full or empty\n"
    "  2  a usage error, or an image or file that cannot be read or written\n",
};

/// Prints what the run does, as it does it.
class Console : public sim::OutputSink {
 public:
  // vcd_file and vcd are either both null or both set, because simulate creates the two together.
  // Both belong to simulate and outlive the Console.
  Console(bool trace, std::map<std::uint8_t, std::string> labels, tools::OutputFile* vcd_file,
          sim::VcdWriter* vcd)
      : trace_(trace), labels_(std::move(labels)), vcd_file_(vcd_file), vcd_(vcd) {}

  /// Whether the run is to be looked at instruction by instruction.
  bool wants_steps() const { return trace_ || vcd_ != nullptr; }

  // Called by the machine for each OUTPUT as it executes, so the lines appear while the run goes
  // on. With a dump, check is called after each write, so a refused write stops the run at once by
  // throwing.
  void output(std::uint64_t cycle, std::uint8_t port, std::uint8_t value) override {
    tools::standard_output().line(std::to_string(cycle) + " " + isa::hex_byte(port) + " " +
                                  isa::hex_byte(value));
    if (vcd_ != nullptr) {
      vcd_->output(cycle, port, value);
      vcd_file_->check();
    }
  }

  // Only operations that name a target get a label name, looked up by the operand value. Without a
  // matching label the trace shows no name.
  void instruction(std::uint64_t cycle, std::uint8_t address, std::uint16_t word,
                   const isa::Instruction& decoded) {
    if (!trace_)
      return;
    std::string target;
    if (isa::names_target(decoded.operation)) {
      const auto label = labels_.find(decoded.value);
      if (label != labels_.end())
        target = label->second;
    }
    tools::standard_error().line(sim::trace_line(cycle, address, word, decoded, target));
  }

  // pushed is the address passed as step.address for an interrupt entry. It is traced only, never
  // dumped.
  void interrupt(std::uint64_t cycle, std::uint8_t pushed) {
    if (trace_)
      tools::standard_error().line(sim::interrupt_line(cycle, pushed));
  }

  // Dumps the state, the pending interrupt and the word at the new pc at each instruction
  // boundary. check then turns a refused write into an OutputError straight away.
  void boundary(const sim::Machine& machine) {
    if (vcd_ != nullptr) {
      vcd_->boundary(machine.cycle(), machine.state(), machine.irq_pending(),
                     machine.program()[machine.state().pc]);
      vcd_file_->check();
    }
  }

 private:
  bool trace_;
  std::map<std::uint8_t, std::string> labels_;
  tools::OutputFile* vcd_file_;
  sim::VcdWriter* vcd_;
};

/// Runs the machine to its stop, telling the console each instruction and boundary when it
/// wants them. A trace shows every pass of a waiting self-jump; a dump alone is taken over the
/// wait to the boundary where it ends.
sim::Stop run(sim::Machine& machine, Console& console, bool trace) {
  // Set before both paths, so OUTPUT lines reach the console whether the run is stepped or not.
  machine.set_output_sink(&console);
  // With neither a trace nor a dump, run_until with a default Until runs straight to the stop.
  if (!console.wants_steps())
    return machine.run_until().stop;
  for (;;) {
    const sim::Step step = machine.step();
    switch (step.kind) {
      case sim::Step::Kind::stopped:
        return step.stop;
      case sim::Step::Kind::interrupt:
        console.interrupt(step.cycle, step.address);
        break;
      case sim::Step::Kind::instruction:
        console.instruction(step.cycle, step.address, step.word,
                            machine.instruction_at(step.address));
        break;
    }
    console.boundary(machine);
    // Without a trace, a wait is run through in one call. For example, at cycle 12 with wait_end
    // 5000, one run_until reaches cycle 5000 and one boundary is dumped, instead of one per pass
    // of the self-jump.
    if (!trace && machine.wait_end() > machine.cycle()) {
      sim::Until until;
      until.cycle = machine.wait_end();
      machine.run_until(until);
      console.boundary(machine);
    }
  }
}

// Reads all options and input files, opens the dump before the run, runs the machine, and only
// then prints the stop line and commits the dump.
int simulate(const tools::CommandLine& line) {
  const std::string& image_name = tools::only_image(line);
  sim::Limits limits;
  if (const tools::GivenOption* option = line.last(kMaxCycles))
    limits.max_cycles = tools::number_value(*option, kLargestLimit);
  if (const tools::GivenOption* option = line.last(kStackDepth))
    limits.stack_depth = static_cast<int>(tools::number_value(*option, 255));
  const bool trace = line.last(kTrace) != nullptr;

  std::vector<tools::Input> inputs(1, {image_name, {}});
  const image::Words program = image::read_image(image_name, &inputs.back().identity);
  std::map<std::uint8_t, std::string> labels;
  if (const tools::GivenOption* listing = line.last(kLabels)) {
    inputs.push_back({listing->value, {}});
    for (const image::Label& label : image::read_labels(listing->value, &inputs.back().identity))
      labels.emplace(label.address, label.name);  // the first name of an address wins
  }
  sim::Stimulus stimulus;
  if (const tools::GivenOption* input = line.last(kInput)) {
    inputs.push_back({input->value, {}});
    stimulus = sim::read_stimulus(input->value, &inputs.back().identity);
  }

  tools::Period period;
  if (const tools::GivenOption* option = line.last(kVcdPeriod))
    period = tools::period_value(*option);
  // Example: with a count of 4, a limit above UINT64_MAX / 4 − 2 is refused, even though it is
  // under kLargestLimit. With 1ns every allowed limit passes.
  const std::uint64_t vcd_period = period.count;
  // The dump's times count in the period's units and must stay within 64 bits.
  if (limits.max_cycles > UINT64_MAX / vcd_period - 2)
    throw tools::UsageError{"--max-cycles " + std::to_string(limits.max_cycles) +
                            " cycles of the --vcd-period would pass the waveform's largest time"};

  // The writer is declared after the file, so it is destroyed first and never outlives the stream
  // it writes to.
  std::optional<tools::OutputFile> vcd_file;
  std::optional<sim::VcdWriter> vcd;
  if (const tools::GivenOption* dump = line.last(kVcd)) {
    vcd_file.emplace(dump->value, inputs);
    vcd.emplace(vcd_file->stream(), "rovan-sim " + std::string(kVersion), vcd_period, period.unit);
  }

  sim::Machine machine(program, stimulus, limits);
  Console console(trace, std::move(labels), vcd_file ? &*vcd_file : nullptr, vcd ? &*vcd : nullptr);
  // Dumps the reset state at cycle 0, with no interrupt pending and the word at address 0, before
  // the first step.
  if (vcd)
    vcd->boundary(0, machine.state(), false, program[0]);
  const sim::Stop stop = run(machine, console, trace);
  const sim::State& state = machine.state();

  // Standard output is flushed before the waveform is finished and the stop line written, so every
  // OUTPUT line is out first.
  tools::standard_output().flush();
  // finish closes the waveform at the stop cycle. It is written to the temporary file before
  // commit puts that file in place.
  if (vcd)
    vcd->finish(stop.cycle);
  // The stop line comes even when the dump then cannot be put in place.
  tools::standard_error().line(sim::stop_line(stop, state));
  tools::standard_error().flush();
  if (vcd_file)
    vcd_file->commit();
  // Halting and reaching the cycle limit are both normal stops; any other reason is a fault.
  return stop.reason == sim::StopReason::halted || stop.reason == sim::StopReason::cycle_limit
             ? tools::kExitSuccess
             : tools::kExitFindings;
}

}  // namespace

// run_tool checks argv against kTool and then calls simulate with the parsed line.
int main(int argc, char** argv) {
  return tools::run_tool(kTool, argc, argv, simulate);
}
