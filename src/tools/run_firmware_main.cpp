// rovan-run-firmware: runs a memory image on the HDL core in GHDL, Icarus or Verilator, and
// prints what rovan-sim prints for the same image, input file and limits.

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hdl/simulators.h"
#include "hdl/testbench.h"
#include "image/image.h"
#include "isa/instruction.h"
#include "isa/limits.h"
#include "isa/version.h"
#include "platform/children.h"
#include "platform/platform.h"
#include "sim/report.h"
#include "sim/stimulus.h"
#include "tools/cli.h"
#include "tools/output_file.h"
#include "tools/streams.h"

namespace {

using namespace rovan;

// The prefix of every note and error line this tool prints. It also names the private run folder
// and, with kVersion, heads the waveform.
constexpr std::string_view kName = "rovan-run-firmware";

// Each id is the first field of one kOptions entry. run_firmware reads them with line.last(), so
// when an option is given twice the last one counts.
enum OptionId { kSimulator, kInput, kMaxCycles, kStackDepth, kTimeout, kVcd, kVcdPeriod };

// An entry with '\0' as its second field has only its long spelling. --simulator has no default,
// and run_firmware refuses a run without it.
constexpr tools::OptionSpec kOptions[] = {
    {kSimulator, '\0', "simulator", "NAME", "ghdl, icarus or verilator (needed)"},
    {kInput, 'i', "input", "FILE", "input ports and interrupts, as for rovan-sim"},
    {kMaxCycles, 'n', "max-cycles", "N",
     "run no instruction that would end after cycle N (default 10,000,000)"},
    {kStackDepth, '\0', "stack-depth", "N", "depth of the call stack (default 15)"},
    {kVcd, '\0', "vcd", "FILE",
     "a waveform of the core's run: rovan-sim's signals, from the dbg_ ports at each "
     "instruction boundary, and the core's ports and clk in the scope core"},
    {kVcdPeriod, '\0', "vcd-period", "TIME",
     "the time of one cycle in the waveform, as for rovan-sim (default 1ns)"},
    {kTimeout, '\0', "timeout", "SECONDS",
     "end the simulation, and everything the simulator started, when it runs longer than this "
     "many seconds (default 0: no limit); the build of a testbench is not counted"},
};

/// As rovan-sim: half the counter's range, so that no sum of cycles in a run can overflow.
constexpr std::uint64_t kLargestLimit = UINT64_MAX / 2;
/// A year: longer than any run anyone waits for, short enough for the clock's arithmetic.
constexpr std::uint64_t kLargestTimeout = 366ULL * 24 * 3600;

// The exit statuses listed here are the ones run_firmware returns: kExitSuccess, kExitFindings for
// a fault, and kExitFailure for a timeout, a failed simulator or broken timing.
constexpr tools::Tool kTool = {
    kName,
    "--simulator NAME [options] IMAGE",
    "Runs a memory image (.hex, .dec, .coe or .vhd) on the ROVAN core in an HDL simulator, with\n"
    "a testbench that plays a rovan-sim input file, and prints what rovan-sim prints for the\n"
    "same image, input file and limits: one line per OUTPUT on standard output (\"12 02 48\"),\n"
    "and the stop line last on standard error, read from the core's dbg_ ports.\n",
    kOptions,
    "A testbench is built once for each simulator and stack depth and kept in\n"
    "ROVAN_HDL_CACHE, else $XDG_CACHE_HOME/rovan, else ~/.cache/rovan; a cache that\n"
    "cannot be written gives way to a build for the run alone, with a note, and a\n"
    "damaged one is built again. The run works in a folder of its own in $TMPDIR.\n"
    "However the run ends (an interruption, --timeout, or rovan-run-firmware itself\n"
    "killed), the simulator and everything it started end and the folder goes.\n"
    "\n"
    "Exit status:\n"
    "  0  stopped normally\n"
    "  1  a fault: a word that is not an instruction, a call stack full or empty\n"
    "  2  a usage error, a file that cannot be read or written, a simulator that\n"
    "     failed, or --timeout\n",
};

// Flushes at once because standard error is only flushed line by line on a terminal. Without the
// flush, a note about a long testbench build could sit in the 64 KiB buffer until the run ends.
void note(const std::string& text) {
  tools::standard_error().line(std::string(kName) + ": note: " + text);
  tools::standard_error().flush();
}

// The order matters. Options are checked first, then the image and the input file are read, and
// the dump is opened before anything runs. Only after the testbench has finished and its record is
// read are the outputs, the timing breaks and the stop line printed.
int run_firmware(const tools::CommandLine& line) {
  const std::string& image_name = tools::only_image(line);
  const tools::GivenOption* simulator_option = line.last(kSimulator);
  if (simulator_option == nullptr)
    throw tools::UsageError{tools::message_text(tools::Message::option_needed, {"--simulator"})};
  const std::optional<hdl::Simulator> simulator = hdl::simulator_named(simulator_option->value);
  if (!simulator)
    throw tools::UsageError{tools::message_text(
        tools::Message::bad_choice,
        {simulator_option->spelled, "ghdl, icarus or verilator", simulator_option->value})};
  std::uint64_t max_cycles = 10'000'000;
  if (const tools::GivenOption* option = line.last(kMaxCycles))
    max_cycles = tools::number_value(*option, kLargestLimit);
  hdl::RunSettings settings;
  settings.stack_depth = isa::kCallStackDepth;
  if (const tools::GivenOption* option = line.last(kStackDepth))
    settings.stack_depth = static_cast<int>(tools::number_value(*option, 255));
  std::uint64_t timeout = 0;
  if (const tools::GivenOption* option = line.last(kTimeout))
    timeout = tools::number_value(*option, kLargestTimeout);

  // Example: with --vcd-period 10ns the count is 10, so max_cycles may be at most UINT64_MAX / 10
  // − 2. The default of 10,000,000 passes easily.
  tools::Period period;
  if (const tools::GivenOption* option = line.last(kVcdPeriod))
    period = tools::period_value(*option);
  // The dump's times count in the period's units and must stay within 64 bits.
  if (max_cycles > UINT64_MAX / period.count - 2)
    throw tools::UsageError{"--max-cycles " + std::to_string(max_cycles) +
                            " cycles of the --vcd-period would pass the waveform's largest time"};

  // The image is the first input. Each file read adds its identity here, so OutputFile refuses a
  // --vcd name that reaches any of them.
  std::vector<tools::Input> inputs(1, {image_name, {}});
  // read_image fills in the identity of the entry just added, before any later push_back could
  // move it.
  const image::Words program = image::read_image(image_name, &inputs.back().identity);
  sim::Stimulus stimulus;
  if (const tools::GivenOption* input = line.last(kInput)) {
    inputs.push_back({input->value, {}});
    stimulus = sim::read_stimulus(input->value, &inputs.back().identity);
  }
  // Opened before the run, so that a name that cannot be written is refused before it.
  std::optional<tools::OutputFile> vcd_file;
  if (const tools::GivenOption* dump = line.last(kVcd))
    vcd_file.emplace(dump->value, inputs);
  // The testbench records waves only when a dump was asked for.
  settings.waves = vcd_file.has_value();

  settings.note = note;
  // Progress notes go only to a terminal; other notes always go to standard error.
  if (platform::is_terminal(platform::Standard::error))
    settings.progress = note;
  // Declared outside the try block, so the record outlives the private folder it was read from.
  hdl::Record record;
  try {
    // Everything the run needs from the folder, the record and the waves, is read inside this
    // block.
    const platform::PrivateFolder folder(kName);
    hdl::write_run_files(folder.path(), program, stimulus, max_cycles);
    // A timeout of 0 leaves time_limit unset, which means no limit.
    if (timeout > 0)
      settings.time_limit = std::chrono::seconds(timeout);
    hdl::run_testbench(*simulator, hdl::find_places(), settings, folder.path());
    record = hdl::read_record(std::filesystem::path(folder.path()) / "record.txt", program);
    // Waves are written only for a run that said where it stopped. Otherwise the code below
    // returns before commit, and the OutputFile destructor removes the temporary file.
    if (vcd_file && record.stopped) {
      hdl::write_waves(std::filesystem::path(folder.path()) / "waves.txt", program, record,
                       vcd_file->stream(), std::string(kName) + " " + std::string(kVersion),
                       period.count, period.unit);
      // OutputError does not derive from std::exception, so a refused write passes both catch
      // clauses below and reaches run_tool.
      vcd_file->check();
    }
  } catch (const hdl::Timeout&) {
    tools::standard_error().line(std::string(kName) + ": the simulation ran longer than " +
                                 "--timeout " + std::to_string(timeout) + " seconds and was ended");
    return tools::kExitFailure;
  } catch (const std::exception& error) {
    tools::standard_error().line(std::string(kName) + ": " + error.what());
    return tools::kExitFailure;
  }

  // The outputs are printed only after the simulation has ended, in rovan-sim's "cycle port value"
  // form, e.g. "12 02 48".
  for (const hdl::Output& output : record.outputs)
    tools::standard_output().line(std::to_string(output.cycle) + " " + isa::hex_byte(output.port) +
                                  " " + isa::hex_byte(output.value));
  tools::standard_output().flush();
  int status = tools::kExitSuccess;
  // Each broken timing is printed and marks the run as failed. Printing goes on, so the stop line
  // still appears.
  for (const std::string& broken : record.broken) {
    tools::standard_error().line(std::string(kName) + ": the core broke its timing: " + broken);
    status = tools::kExitFailure;
  }
  // Without a stop there is no stop line to print. The early return skips commit, so no dump
  // replaces an earlier one.
  if (!record.stopped) {
    tools::standard_error().line(std::string(kName) +
                                 ": the testbench ended without telling where it stopped");
    return tools::kExitFailure;
  }
  // A fault gives kExitFindings only if nothing worse was found. For example, a broken timing
  // together with a full call stack still exits with kExitFailure.
  if (status == tools::kExitSuccess && record.stop.reason != sim::StopReason::halted &&
      record.stop.reason != sim::StopReason::cycle_limit)
    status = tools::kExitFindings;
  tools::standard_error().line(sim::stop_line(record.stop, record.state));
  tools::standard_error().flush();
  // The stop line comes even when the dump then cannot be put in place.
  if (vcd_file)
    vcd_file->commit();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // run_tool checks argv against kTool and then calls run_firmware with the parsed line.
  return tools::run_tool(kTool, argc, argv, run_firmware);
}
