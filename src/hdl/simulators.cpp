#include "hdl/simulators.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace rovan::hdl {

namespace fs = std::filesystem;

namespace {

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Runs `program` (found on the path) with `arguments` in `folder`, its two streams into `log`,
/// without a shell: nothing a user wrote is ever read as a command. Throws when it fails.
void run(const std::vector<std::string>& command, const fs::path& folder, const fs::path& log) {
  std::vector<char*> argv;
  for (const std::string& argument : command)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0)
    throw std::runtime_error("cannot start " + command[0]);
  if (pid == 0) {
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int none = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || none < 0 || ::dup2(none, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 ||
        ::chdir(folder.c_str()) != 0)
      ::_exit(126);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      throw std::runtime_error("lost " + command[0]);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return;
  std::string why = WIFEXITED(status) && WEXITSTATUS(status) == 127
                        ? command[0] + " was not found; is it installed?"
                    : WIFEXITED(status)
                        ? command[0] + " ended with status " + std::to_string(WEXITSTATUS(status))
                        : command[0] + " was killed by signal " + std::to_string(WTERMSIG(status));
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

Testbench testbench_of(Simulator simulator) {
  switch (simulator) {
    case Simulator::ghdl:
      return {{"rovan_core.vhd", "testbench/rovan_tb.vhd"}, "ghdl"};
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
  std::string key = bench.tool + "\n" + located(bench.tool) + "\n" + std::to_string(stack_depth);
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
      run({"ghdl", "-a", "--std=08", "--workdir=.", sources[0], sources[1]}, folder, log);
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
      return;
  }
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

void run_testbench(Simulator simulator, const Places& places, int stack_depth,
                   const fs::path& run_folder) {
  fs::path built;
  if (places.cache.empty()) {
    built = run_folder / "built";
    fs::create_directories(built);
    build(simulator, places, stack_depth, built);
  } else {
    built = places.cache / cache_name(simulator, places, stack_depth);
    if (!fs::exists(built)) {
      // Built aside and renamed into place, so that runs at the same time never see half a
      // testbench: the first rename wins and the others throw their own away.
      fs::create_directories(places.cache);
      const fs::path aside =
          places.cache / (built.filename().string() + ".building." + std::to_string(::getpid()));
      fs::remove_all(aside);
      fs::create_directories(aside);
      try {
        build(simulator, places, stack_depth, aside);
      } catch (...) {
        fs::remove_all(aside);
        throw;
      }
      std::error_code error;
      fs::rename(aside, built, error);
      if (error)
        fs::remove_all(aside);
    }
  }
  const fs::path log = run_folder / "run.log";
  const std::string depth = std::to_string(stack_depth);
  switch (simulator) {
    case Simulator::ghdl:
      run({"ghdl", "-r", "--std=08", "--workdir=" + fs::absolute(built).string(), "rovan_tb",
           "-gSTACK_DEPTH=" + depth, "--ieee-asserts=disable"},
          run_folder, log);
      return;
    case Simulator::icarus:
      run({"vvp", "-n", fs::absolute(built / "tb.vvp").string()}, run_folder, log);
      return;
    case Simulator::verilator:
      run({fs::absolute(built / "tb").string()}, run_folder, log);
      return;
  }
}

}  // namespace rovan::hdl
