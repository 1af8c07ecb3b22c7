#include "hdl/simulators.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/children.h"

namespace rovan::hdl {

namespace fs = std::filesystem;

namespace {

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Runs `command` in `folder`, its two streams into `log`, through the platform's started
/// programs: no shell, so nothing a user wrote is ever read as a command, and nothing left running
/// however this run ends. Throws when it fails.
void run(const std::vector<std::string>& command, const fs::path& folder, const fs::path& log,
         std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt) {
  const platform::ProgramEnd end = platform::run_program(command, folder, log, deadline);
  using Kind = platform::ProgramEnd::Kind;
  if (end.kind == Kind::timed_out)
    throw Timeout{};
  if (end.kind == Kind::exited && end.code == 0)
    return;
  std::string why = end.kind == Kind::not_found ? command[0] + " was not found; is it installed?"
                    : end.kind == Kind::exited
                        ? command[0] + " ended with status " + std::to_string(end.code)
                        : command[0] + " was killed by signal " + std::to_string(end.code);
  const std::string messages = read_whole(log);
  if (!messages.empty())
    why += "; its messages:\n" + messages;
  throw std::runtime_error(why);
}

/// The file a program on the path runs from, for the cache's name; empty when there is none.
std::string located(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder.empty() ? "." : folder) / program;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode))
      return candidate.string() + ":" + std::to_string(info.st_size) + ":" +
             std::to_string(info.st_mtime);
  }
  return {};
}

struct Testbench {
  std::vector<std::string> sources;  ///< relative to the sources folder
  std::string tool;                  ///< the program that builds it
};

/// The GHDL with the fastest code generator installed: one that compiles to machine code runs
/// the core three to four times as fast as the in-memory one, which the plain `ghdl` usually
/// picks.
std::string ghdl_program() {
  for (const char* program : {"ghdl-llvm", "ghdl-gcc", "ghdl-mcode"})
    if (!located(program).empty())
      return program;
  return "ghdl";
}

Testbench testbench_of(Simulator simulator) {
  switch (simulator) {
    case Simulator::ghdl:
      return {{"rovan_core.vhd", "testbench/rovan_tb.vhd"}, ghdl_program()};
    case Simulator::icarus:
      return {{"rovan_core.v", "testbench/rovan_tb.v", "testbench/rovan_tb_clock.v"}, "iverilog"};
    case Simulator::verilator:
      return {{"rovan_core.v", "testbench/rovan_tb.v", "testbench/verilator_main.cpp"},
              "verilator"};
  }
  return {};
}

/// A name that changes whenever anything the built testbench depends on changes.
std::string cache_name(Simulator simulator, const Places& places, int stack_depth) {
  const Testbench bench = testbench_of(simulator);
  // The recipe's own number changes whenever `build` does.
  std::string key =
      bench.tool + "\n" + located(bench.tool) + "\n" + std::to_string(stack_depth) + "\nrecipe 3";
  for (const std::string& source : bench.sources)
    key += "\n" + source + "\n" + read_whole(places.sources / source);
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (const char ch : key) {
    hash ^= static_cast<unsigned char>(ch);
    hash *= 1099511628211ULL;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return bench.tool + "-" + std::to_string(stack_depth) + "-" + text;
}

void build(Simulator simulator, const Places& places, int stack_depth, const fs::path& folder) {
  const Testbench bench = testbench_of(simulator);
  std::vector<std::string> sources;
  for (const std::string& source : bench.sources)
    sources.push_back(fs::absolute(places.sources / source).string());
  const std::string depth = std::to_string(stack_depth);
  const fs::path log = folder / "build.log";
  switch (simulator) {
    case Simulator::ghdl:
      // The core stays within VHDL-93; the testbench uses VHDL-2008's text procedures.
      run({bench.tool, "-a", "--std=08", "-O2", "--workdir=.", sources[0], sources[1]}, folder,
          log);
      // A code-generating GHDL links an executable here; the in-memory one elaborates at each
      // run instead.
      run({bench.tool, "-e", "--std=08", "-O2", "--workdir=.", "-o", "rovan_tb", "rovan_tb"},
          folder, log);
      return;
    case Simulator::icarus:
      run({"iverilog", "-g2005", "-s", "rovan_tb_clock", "-P",
           "rovan_tb_clock.STACK_DEPTH=" + depth, "-o", "tb.vvp", sources[0], sources[1],
           sources[2]},
          folder, log);
      return;
    case Simulator::verilator:
      run({"verilator",    "--cc",       "--exe",      "--build",
           "-O3",          "--x-assign", "fast",       "--x-initial",
           "fast",         "--noassert", "-Wno-fatal", "-GSTACK_DEPTH=" + depth,
           "--top-module", "rovan_tb",   "-Mdir",      "obj",
           "-o",           "../tb",      "-MAKEFLAGS", "OPT_FAST=-O2",
           sources[0],     sources[1],   sources[2]},
          folder, log);
      // Only the executable is run; the objects behind it would weigh on the cache's check.
      fs::remove_all(folder / "obj");
      return;
  }
}

std::string display_name(Simulator simulator) {
  switch (simulator) {
    case Simulator::ghdl: {
      const std::string program = ghdl_program();
      return program == "ghdl-llvm"    ? "GHDL (LLVM code generator)"
             : program == "ghdl-gcc"   ? "GHDL (GCC code generator)"
             : program == "ghdl-mcode" ? "GHDL (in-memory code generator)"
                                       : "GHDL";
    }
    case Simulator::icarus:
      return "Icarus Verilog";
    case Simulator::verilator:
      return "Verilator";
  }
  return {};
}

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = 14695981039346656037ULL) {
  for (const char ch : bytes) {
    hash ^= static_cast<unsigned char>(ch);
    hash *= 1099511628211ULL;
  }
  return hash;
}

/// The list of a built testbench's files with their sizes and digests, which the cache keeps
/// beside them and checks before each run: a file lost, cut short or changed is found.
constexpr const char* kManifest = "manifest";

std::string manifest_of(const fs::path& folder) {
  std::vector<std::string> lines;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().filename() == kManifest)
      continue;
    const std::string bytes = read_whole(entry.path());
    lines.push_back(fs::relative(entry.path(), folder).generic_string() + " " +
                    std::to_string(bytes.size()) + " " + std::to_string(fnv1a(bytes)));
  }
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

bool intact(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_regular_file(folder / kManifest, error))
    return false;
  try {
    return manifest_of(folder) == read_whole(folder / kManifest);
  } catch (const fs::filesystem_error&) {
    return false;
  }
}

/// The cache cannot take a new testbench: this run builds its own.
struct CacheUnwritable {
  std::string reason;
};

/// The testbench in the cache, built into it first when it is not there or damaged.
fs::path cached_testbench(Simulator simulator, const Places& places, const RunSettings& settings) {
  const fs::path built = places.cache / cache_name(simulator, places, settings.stack_depth);
  std::string why = "none is in " + places.cache.string() +
                    " yet for these sources, this simulator and this stack depth";
  std::error_code error;
  platform::remove_folders_of_runs_gone(places.cache.string());
  if (fs::exists(built, error)) {
    if (intact(built))
      return built;
    if (settings.note)
      settings.note("the testbench in " + built.string() + " is damaged; building it again");
    why = "the one in the cache was damaged";
    fs::remove_all(built, error);
    if (error)
      throw CacheUnwritable{error.message()};
  }
  // Built aside and renamed into place, so that runs at the same time never see half a
  // testbench: the first rename wins and the others throw their own away. A run killed outright
  // leaves its aside folder to the next run.
  fs::create_directories(places.cache, error);
  if (error)
    throw CacheUnwritable{error.message()};
  const fs::path aside =
      places.cache / (built.filename().string() + ".building." + std::to_string(::getpid()));
  fs::remove_all(aside, error);
  if (!fs::create_directory(aside, error) || error)
    throw CacheUnwritable{error ? error.message() : "a folder is in the way"};
  const std::string aside_name = aside.string();
  const int slot = platform::enter_folder_being_written(aside_name.c_str());
  try {
    if (settings.progress)
      settings.progress("building the " + display_name(simulator) + " testbench: " + why +
                        "; this is done once");
    build(simulator, places, settings.stack_depth, aside);
    const std::string manifest = manifest_of(aside);
    std::ofstream out(aside / kManifest, std::ios::binary | std::ios::trunc);
    out << manifest;
    out.close();
    if (!out)
      throw CacheUnwritable{"its list of files cannot be written"};
  } catch (...) {
    fs::remove_all(aside, error);
    platform::leave_folder_being_written(slot);
    throw;
  }
  fs::rename(aside, built, error);
  if (error)
    fs::remove_all(aside, error);
  platform::leave_folder_being_written(slot);
  return built;
}

}  // namespace

std::optional<Simulator> simulator_named(std::string_view name) {
  if (name == "ghdl")
    return Simulator::ghdl;
  if (name == "icarus")
    return Simulator::icarus;
  if (name == "verilator")
    return Simulator::verilator;
  return std::nullopt;
}

Places find_places() {
  Places places;
  if (const char* dir = std::getenv("ROVAN_HDL_DIR"); dir != nullptr && *dir != '\0') {
    places.sources = dir;
  } else {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    const fs::path installed = self.parent_path().parent_path() / "share" / "rovan" / "hdl";
    places.sources =
        !error && fs::exists(installed / "rovan_core.v") ? installed : fs::path(ROVAN_HDL_SOURCES);
  }
  if (const char* cache = std::getenv("ROVAN_HDL_CACHE"); cache != nullptr && *cache != '\0')
    places.cache = cache;
  else if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && *xdg != '\0')
    places.cache = fs::path(xdg) / "rovan";
  else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    places.cache = fs::path(home) / ".cache" / "rovan";
  return places;
}

void run_testbench(Simulator simulator, const Places& places, const RunSettings& settings,
                   const fs::path& run_folder) {
  const int stack_depth = settings.stack_depth;
  fs::path built;
  if (!places.cache.empty()) {
    try {
      built = cached_testbench(simulator, places, settings);
    } catch (const CacheUnwritable& unwritable) {
      if (settings.note)
        settings.note("the testbench cache " + places.cache.string() + " cannot be written (" +
                      unwritable.reason + "); this run builds its own in a temporary folder");
    }
  }
  if (built.empty()) {
    built = run_folder / "built";
    fs::create_directories(built);
    if (settings.progress)
      settings.progress("building the " + display_name(simulator) + " testbench for this run");
    build(simulator, places, stack_depth, built);
  }
  const std::string depth = std::to_string(stack_depth);
  std::vector<std::string> command;
  switch (simulator) {
    case Simulator::ghdl:
      if (fs::exists(built / "rovan_tb"))
        command = {fs::absolute(built / "rovan_tb").string(), "-gSTACK_DEPTH=" + depth};
      else
        command = {testbench_of(simulator).tool,
                   "-r",
                   "--std=08",
                   "--workdir=" + fs::absolute(built).string(),
                   "rovan_tb",
                   "-gSTACK_DEPTH=" + depth};
      if (settings.waves)
        command.push_back("-gWAVES=true");
      break;
    case Simulator::icarus:
      command = {"vvp", "-n", fs::absolute(built / "tb.vvp").string()};
      if (settings.waves)
        command.push_back("+waves");
      break;
    case Simulator::verilator:
      command = {fs::absolute(built / "tb").string()};
      if (settings.waves)
        command.push_back("+waves");
      break;
  }
  const fs::path log = run_folder / "run.log";
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (settings.time_limit)
    deadline = std::chrono::steady_clock::now() + *settings.time_limit;
  run(command, run_folder, log, deadline);
  // A testbench that reads and ends as it should makes the simulator say nothing but that it
  // finished: anything else is passed on, so that no warning goes unseen.
  std::istringstream said(read_whole(log));
  for (std::string line; std::getline(said, line);) {
    const bool finished = line.starts_with("simulation finished @") ||
                          (line.starts_with("- ") && line.ends_with(": Verilog $finish"));
    if (!finished && !line.empty() && settings.note)
      settings.note(display_name(simulator) + " said: " + line);
  }
}

}  // namespace rovan::hdl
