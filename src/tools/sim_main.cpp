// rovan-sim: runs a memory image on a model of the processor, exact to the cycle.

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <tuple>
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

enum OptionId { kInput, kMaxCycles, kTrace, kLabels, kVcd, kVcdPeriod, kStackDepth };

constexpr tools::OptionSpec kOptions[] = {
    {kInput, 'i', "input", "FILE"},
    {kMaxCycles, 'n', "max-cycles", "N"},
    {kTrace, 't', "trace", ""},
    {kLabels, 'l', "labels", "FILE"},
    {kVcd, '\0', "vcd", "FILE"},
    {kVcdPeriod, '\0', "vcd-period", "TIME"},
    {kStackDepth, '\0', "stack-depth", "N"},
};

/// Half the counter's range, so that no sum of cycles in a run can overflow.
constexpr std::uint64_t kLargestLimit = UINT64_MAX / 2;

constexpr const char* kHelp =
    "usage: rovan-sim [options] IMAGE\n"
    "\n"
    "Runs a memory image (.hex, .dec, .coe or .vhd) on a model of the ROVAN, exact to the\n"
    "cycle. Standard output gets one line per OUTPUT executed: the cycle it started at, the\n"
    "port and the value (\"12 02 48\"). Standard error ends with one line telling why and where\n"
    "the run stopped, and the state of the machine.\n"
    "\n"
    "options:\n"
    "  -i, --input FILE      input ports and interrupts (below)\n"
    "  -n, --max-cycles N    run no instruction that would end after cycle N (default 10,000,000)\n"
    "  -t, --trace           every executed instruction and interrupt entry on standard error\n"
    "  -l, --labels FILE     labels.txt, to show label names in the trace\n"
    "      --vcd FILE        a waveform of the run for a wave viewer\n"
    "      --vcd-period TIME the time of one cycle in the waveform, a whole number and a unit\n"
    "                        (fs, ps, ns, us, ms or s): 10ns for a 100 MHz clock (default 1ns)\n"
    "      --stack-depth N   depth of the call stack (default 15)\n"
    "  -h, --help            this text\n"
    "      --version         the version\n"
    "\n"
    "input file, one entry a line, ';' starts a comment:\n"
    "  in PP V1 V2 ...       successive INPUTs from port PP read V1, V2, ..., then the last\n"
    "                        value again; a port without an 'in' line reads 00\n"
    "  interrupt C           raise the interrupt input at cycle C (decimal)\n"
    "  interrupt every N     raise it at cycles N, 2N, 3N, ...\n"
    "Keywords in any case; ports and values are two hexadecimal digits.\n"
    "\n"
    "The run stops at the cycle limit, or when the program halts: a JUMP to its own address\n"
    "while no interrupt can come any more.\n"
    "\n"
    "exit status: 0 stopped normally, 1 fault (a word that is not an instruction, call stack\n"
    "full or empty), 2 usage, or an image or file that cannot be read or written.\n";

/// "10ns": a whole number from 1 to 1,000,000 and a unit of the dump's time scale.
std::pair<std::uint64_t, std::string> period_value(const tools::GivenOption& option) {
  const std::string& text = option.value;
  const std::size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
  const std::string unit = text.substr(digits);
  const bool unit_known =
      unit == "fs" || unit == "ps" || unit == "ns" || unit == "us" || unit == "ms" || unit == "s";
  std::uint64_t period = 0;
  if (!unit_known ||
      !image::parse_decimal(std::string_view(text).substr(0, digits), 1'000'000, period) ||
      period == 0)
    throw tools::UsageError{
        "--vcd-period needs a whole number from 1 to 1000000 and a unit (fs, "
        "ps, ns, us, ms or s), such as 10ns, not '" +
        text + "'"};
  return {period, unit};
}

/// Prints what the run does, as it does it.
class Console : public sim::OutputSink {
 public:
  Console(bool trace, std::map<std::uint8_t, std::string> labels, tools::OutputFile* vcd_file,
          sim::VcdWriter* vcd)
      : trace_(trace), labels_(std::move(labels)), vcd_file_(vcd_file), vcd_(vcd) {}

  /// Whether the run is to be looked at instruction by instruction.
  bool wants_steps() const { return trace_ || vcd_ != nullptr; }

  void output(std::uint64_t cycle, std::uint8_t port, std::uint8_t value) override {
    tools::standard_output().line(std::to_string(cycle) + " " + isa::hex_byte(port) + " " +
                                  isa::hex_byte(value));
    if (vcd_ != nullptr) {
      vcd_->output(cycle, port, value);
      vcd_file_->check();
    }
  }

  void instruction(std::uint64_t cycle, std::uint8_t address, std::uint16_t word,
                   const isa::Instruction& decoded) {
    if (!trace_)
      return;
    std::string target;
    if (decoded.operation == isa::Operation::jump || decoded.operation == isa::Operation::call) {
      const auto label = labels_.find(decoded.value);
      if (label != labels_.end())
        target = label->second;
    }
    tools::standard_error().line(sim::trace_line(cycle, address, word, decoded, target));
  }

  void interrupt(std::uint64_t cycle, std::uint8_t pushed) {
    if (trace_)
      tools::standard_error().line(sim::interrupt_line(cycle, pushed));
  }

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
  machine.set_output_sink(&console);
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
    if (!trace && machine.wait_end() > machine.cycle()) {
      sim::Until until;
      until.cycle = machine.wait_end();
      machine.run_until(until);
      console.boundary(machine);
    }
  }
}

int simulate(const tools::CommandLine& line) {
  const std::string& image_name = tools::only_image(line);
  sim::Limits limits;
  if (const tools::GivenOption* option = line.last(kMaxCycles))
    limits.max_cycles = tools::number_value(*option, kLargestLimit);
  if (const tools::GivenOption* option = line.last(kStackDepth))
    limits.stack_depth = static_cast<int>(tools::number_value(*option, 255));
  const bool trace = line.last(kTrace) != nullptr;

  std::vector<tools::Input> inputs(1, {image_name, {}});
  const sim::Program program = image::read_image(image_name, &inputs.back().identity);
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

  std::uint64_t vcd_period = 1;
  std::string vcd_unit = "ns";
  if (const tools::GivenOption* option = line.last(kVcdPeriod))
    std::tie(vcd_period, vcd_unit) = period_value(*option);
  // The dump's times count in the period's units and must stay within 64 bits.
  if (limits.max_cycles > UINT64_MAX / vcd_period - 2)
    throw tools::UsageError{"--max-cycles " + std::to_string(limits.max_cycles) +
                            " cycles of the --vcd-period would pass the waveform's largest time"};

  std::optional<tools::OutputFile> vcd_file;
  std::optional<sim::VcdWriter> vcd;
  if (const tools::GivenOption* dump = line.last(kVcd)) {
    vcd_file.emplace(dump->value, inputs);
    vcd.emplace(vcd_file->stream(), "rovan-sim " + std::string(kVersion), vcd_period, vcd_unit);
  }

  sim::Machine machine(program, stimulus, limits);
  Console console(trace, std::move(labels), vcd_file ? &*vcd_file : nullptr, vcd ? &*vcd : nullptr);
  if (vcd)
    vcd->boundary(0, machine.state(), false, program[0]);
  const sim::Stop stop = run(machine, console, trace);
  const sim::State& state = machine.state();

  tools::standard_output().flush();
  if (vcd)
    vcd->finish(stop.cycle);
  // The stop line comes even when the dump then cannot be put in place.
  tools::standard_error().line(sim::stop_line(stop, state));
  tools::standard_error().flush();
  if (vcd_file)
    vcd_file->commit();
  return stop.reason == sim::StopReason::halted || stop.reason == sim::StopReason::cycle_limit
             ? tools::kExitSuccess
             : tools::kExitFindings;
}

}  // namespace

int main(int argc, char** argv) {
  return tools::run_tool({"rovan-sim", kHelp, kOptions}, argc, argv, simulate);
}
