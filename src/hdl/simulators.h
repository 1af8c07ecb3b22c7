// rovan-run-firmware's side of the HDL simulators: where the sources and the build cache are,
// each testbench built once into the cache (aside, renamed into place, with a manifest that finds
// damage; a private build when the cache cannot be written), and run through
// `platform/children.h`. `hdl/testbench.h` writes the run's files for the testbenches and reads
// their record and waves back into `rovan-sim`'s reports.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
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

/// What a run asks of the testbench beyond the simulator and the places.
struct RunSettings {
  int stack_depth = 15;
  /// The testbench also writes waves.txt, the core's ports and state cycle by cycle.
  bool waves = false;
  /// How long the simulation may take, counted from its start: the build before it has no limit.
  std::optional<std::chrono::seconds> time_limit;
  /// Tells the user something on the way (a cache that cannot be written or was damaged).
  std::function<void(const std::string&)> note;
  /// Tells a user at a terminal that a testbench is being built, and why; may be empty.
  std::function<void(const std::string&)> progress;
};

/// The simulation took longer than its deadline; it was ended.
struct Timeout {};

/// Builds the testbench of `simulator` (once: it is kept in the cache under a name made from the
/// sources, the simulator and the depth, with a list of what it holds that finds any damage) and
/// runs it in `run_folder`, which holds the run's files. A cache that cannot be written gives way
/// to a build in `run_folder`, with a note. Throws Timeout, or std::runtime_error with the
/// simulator's own messages when it cannot be built or run.
void run_testbench(Simulator simulator, const Places& places, const RunSettings& settings,
                   const std::filesystem::path& run_folder);

}  // namespace rovan::hdl
