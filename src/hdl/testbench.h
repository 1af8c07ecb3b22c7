#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "sim/machine.h"

namespace rovan::hdl {

/// Writes what the testbenches read (program.hex, stimulus.txt, values.txt, raises.txt) into
/// `folder`: the program, the input file and the cycle limit as rovan-sim applies them. Throws
/// std::runtime_error when a file cannot be written.
void write_run_files(const std::filesystem::path& folder, const image::Words& program,
                     const sim::Stimulus& stimulus, std::uint64_t max_cycles);

struct Output {
  std::uint64_t cycle = 0;
  std::uint8_t port = 0;
  std::uint8_t value = 0;
};

/// What a testbench saw: the OUTPUTs, the stop and the state there, in rovan-sim's terms.
struct Record {
  std::vector<Output> outputs;
  bool stopped = false;  ///< the stop line was there
  sim::Stop stop;
  sim::State state;
  /// Where the core broke the timing contract, as the testbench worded it.
  std::vector<std::string> broken;
};

/// Reads the testbench's record.txt. The reason of a fault is told from the refused word, as
/// rovan-sim tells it. Throws std::runtime_error on a record the testbenches do not write.
Record read_record(const std::filesystem::path& file, const image::Words& program);

/// Turns the testbench's waves.txt (written when the run asks for waves) into a value change
/// dump of the core's run up to the record's stop: the signals, scope and timescale of
/// rovan-sim's dump, taken from the dbg_ ports at every instruction boundary, and the core's
/// other ports and `clk` in the scope `core` inside it, cycle by cycle (`clk` high in the first
/// half of each cycle); `instruction` is the program's word at the boundary's PC, as
/// rovan-sim shows it. Reads a line at a time. Throws std::runtime_error on a line the
/// testbenches do not write.
void write_waves(const std::filesystem::path& waves, const image::Words& program,
                 const Record& record, std::ostream& out, std::string_view version,
                 std::uint64_t period, std::string_view unit);

}  // namespace rovan::hdl
