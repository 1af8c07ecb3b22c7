// run-firmware: runs a memory image on the HDL core in GHDL, Icarus or Verilator, and prints
// what rovan-sim prints for the same image, input file and limits.

#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "hdl/simulators.h"
#include "hdl/testbench.h"
#include "image/image.h"
#include "isa/limits.h"
#include "isa/version.h"
#include "sim/report.h"
#include "sim/stimulus.h"

namespace {

using namespace rovan;
namespace fs = std::filesystem;

constexpr int kStopped = 0;
constexpr int kFault = 1;
constexpr int kFailure = 2;

constexpr std::uint64_t kLargestLimit = UINT64_MAX / 2;

const char kUsage[] =
    "usage: run-firmware --simulator ghdl|icarus|verilator [options] IMAGE\n"
    "\n"
    "Runs a memory image (.hex, .dec, .coe or .vhd) on the ROVAN core in an HDL simulator, with\n"
    "a testbench that plays a rovan-sim input file, and prints what rovan-sim prints for the\n"
    "same image, input file and limits: one line per OUTPUT on standard output (\"12 02 48\"),\n"
    "and the stop line last on standard error, read from the core's dbg_ ports.\n"
    "\n"
    "options:\n"
    "      --simulator NAME  ghdl, icarus or verilator\n"
    "  -i, --input FILE      input ports and interrupts, as for rovan-sim\n"
    "  -n, --max-cycles N    run no instruction that would end after cycle N (default 10,000,000)\n"
    "      --stack-depth N   depth of the call stack (default 15)\n"
    "  -h, --help            this text\n"
    "      --version         the version\n"
    "\n"
    "A testbench is built once for each simulator and stack depth and kept in ROVAN_HDL_CACHE,\n"
    "else $XDG_CACHE_HOME/rovan, else ~/.cache/rovan.\n"
    "\n"
    "exit status: 0 stopped normally, 1 fault (a word that is not an instruction, call stack\n"
    "full or empty), 2 usage, a file that cannot be read, or a simulator that failed.\n";

struct Options {
  std::optional<hdl::Simulator> simulator;
  std::string image;
  std::string input;
  bool input_named = false;
  std::uint64_t max_cycles = 10'000'000;
  int stack_depth = isa::kCallStackDepth;
};

int usage_error(const std::string& text) {
  std::fprintf(stderr, "run-firmware: %s\n", text.c_str());
  return kFailure;
}

bool parse_count(const char* text, std::uint64_t largest, std::uint64_t& value) {
  if (*text == '\0')
    return false;
  value = 0;
  for (const char* ch = text; *ch != '\0'; ++ch) {
    if (*ch < '0' || *ch > '9')
      return false;
    const auto digit = static_cast<std::uint64_t>(*ch - '0');
    if (value > (largest - digit) / 10)
      return false;
    value = value * 10 + digit;
  }
  return true;
}

std::string option_name(int short_name, const char* argument) {
  const std::string text = argument;
  if (text.rfind("--", 0) == 0 || short_name <= 0 || short_name >= 128)
    return text.substr(0, text.find('='));
  return std::string("-") + static_cast<char>(short_name);
}

std::optional<int> parse_options(int argc, char** argv, Options& options) {
  enum { kSimulator = 128, kStackDepth, kVersion };
  static const option kLong[] = {
      {"simulator", required_argument, nullptr, kSimulator},
      {"input", required_argument, nullptr, 'i'},
      {"max-cycles", required_argument, nullptr, 'n'},
      {"stack-depth", required_argument, nullptr, kStackDepth},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersion},
      {nullptr, 0, nullptr, 0},
  };
  opterr = 0;
  for (;;) {
    const int option = getopt_long(argc, argv, ":i:n:h", kLong, nullptr);
    if (option == -1)
      break;
    std::uint64_t count = 0;
    switch (option) {
      case kSimulator:
        options.simulator = hdl::simulator_named(optarg);
        if (!options.simulator)
          return usage_error(std::string("--simulator is ghdl, icarus or verilator, not '") +
                             optarg + "'");
        break;
      case 'i':
        options.input = optarg;
        options.input_named = true;
        break;
      case 'n':
        if (!parse_count(optarg, kLargestLimit, count))
          return usage_error("--max-cycles needs a decimal number of cycles from 0 to " +
                             std::to_string(kLargestLimit) + ", not '" + optarg + "'");
        options.max_cycles = count;
        break;
      case kStackDepth:
        if (!parse_count(optarg, 255, count))
          return usage_error(std::string("--stack-depth needs a number from 0 to 255, not '") +
                             optarg + "'");
        options.stack_depth = static_cast<int>(count);
        break;
      case 'h':
        std::fputs(kUsage, stdout);
        return kStopped;
      case kVersion:
        std::printf("run-firmware %s\n", std::string(rovan::kVersion).c_str());
        return kStopped;
      case ':':
        return usage_error("option " + option_name(optopt, argv[optind - 1]) + " needs a value");
      default:
        return usage_error("unknown option " + option_name(optopt, argv[optind - 1]) +
                           "; see run-firmware --help");
    }
  }
  if (options.input_named && options.input.empty())
    return usage_error("the name after --input is empty");
  if (!options.simulator)
    return usage_error("--simulator ghdl|icarus|verilator is needed; see run-firmware --help");
  if (optind == argc)
    return usage_error("no image given; see run-firmware --help");
  if (optind + 1 < argc)
    return usage_error(std::string("one image only, but also '") + argv[optind + 1] + "' given");
  options.image = argv[optind];
  return std::nullopt;
}

/// A folder of the run's own, removed with everything in it when the run ends.
class RunFolder {
 public:
  RunFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        (fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / "run-firmware.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot make a folder for the run in " + pattern);
    path_ = pattern;
  }
  ~RunFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

int run_firmware(const Options& options) {
  sim::Program program{};
  sim::Stimulus stimulus;
  try {
    program = image::read_image(options.image);
    if (!options.input.empty())
      stimulus = sim::read_stimulus(options.input);
  } catch (const image::ReadError& error) {
    std::fprintf(stderr, "%s\n", error.message().c_str());
    return kFailure;
  }

  hdl::Record record;
  try {
    const RunFolder folder;
    hdl::write_run_files(folder.path(), program, stimulus, options.max_cycles);
    hdl::run_testbench(*options.simulator, hdl::find_places(), options.stack_depth, folder.path());
    record = hdl::read_record(folder.path() / "record.txt", program);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "run-firmware: %s\n", error.what());
    return kFailure;
  }

  for (const hdl::Output& output : record.outputs)
    std::printf("%llu %02X %02X\n", static_cast<unsigned long long>(output.cycle), output.port,
                output.value);
  int status = kStopped;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "run-firmware: standard output cannot be written\n");
    status = kFailure;
  }
  for (const std::string& broken : record.broken) {
    std::fprintf(stderr, "run-firmware: the core broke its timing: %s\n", broken.c_str());
    status = kFailure;
  }
  if (!record.stopped) {
    std::fprintf(stderr, "run-firmware: the testbench ended without telling where it stopped\n");
    return kFailure;
  }
  if (status == kStopped && record.stop.reason != sim::StopReason::halted &&
      record.stop.reason != sim::StopReason::cycle_limit)
    status = kFault;
  std::fprintf(stderr, "%s\n", sim::stop_line(record.stop, record.state).c_str());
  std::fflush(stderr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const std::optional<int> status = parse_options(argc, argv, options))
    return *status;
  return run_firmware(options);
}
