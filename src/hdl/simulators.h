#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rovan::hdl {

enum class Simulator { ghdl, icarus, verilator };

/// "ghdl", "icarus" or "verilator" to its simulator.
std::optional<Simulator> simulator_named(std::string_view name);

/// Where the testbench of a simulator is built, and where the HDL sources are.
struct Places {
  std::filesystem::path sources;  ///< rovan_core.v, rovan_core.vhd and testbench/
  /// Built testbenches, kept between runs; empty to build one for this run alone.
  std::filesystem::path cache;
};

/// The installed sources beside the executable (PREFIX/share/rovan/hdl), else those of the source
/// tree the executable was built from; ROVAN_HDL_DIR overrides both. The cache is ROVAN_HDL_CACHE,
/// else $XDG_CACHE_HOME/rovan, else ~/.cache/rovan.
Places find_places();

/// Builds the testbench of `simulator` for a stack of `stack_depth` entries (once: it is kept in
/// the cache under a name made from the sources, the simulator and the depth) and runs it in
/// `run_folder`, which holds the run's files. Throws std::runtime_error with the simulator's own
/// messages when it cannot be built or run.
void run_testbench(Simulator simulator, const Places& places, int stack_depth,
                   const std::filesystem::path& run_folder);

}  // namespace rovan::hdl
