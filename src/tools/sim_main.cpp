// rovan-sim: runs a memory image on a model of the processor, exact to the cycle.

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "image/image.h"
#include "image/labels.h"
#include "isa/version.h"
#include "sim/machine.h"
#include "sim/report.h"
#include "sim/stimulus.h"
#include "sim/vcd.h"

namespace {

using namespace rovan;

constexpr int kStopped = 0;
constexpr int kFault = 1;
constexpr int kFailure = 2;

/// Half the counter's range, so that no sum of cycles in a run can overflow.
constexpr std::uint64_t kLargestLimit = UINT64_MAX / 2;

const char kUsage[] =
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
    "  -t, --trace           every executed instruction on standard error\n"
    "  -l, --labels FILE     labels.txt, to show label names in the trace\n"
    "      --vcd FILE        a waveform of the run for a wave viewer\n"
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

struct Options {
  std::string image;
  std::string input;
  std::string labels;
  std::string vcd;
  sim::Limits limits;
  bool trace = false;
};

int usage_error(const std::string& text) {
  std::fprintf(stderr, "rovan-sim: %s\n", text.c_str());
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

/// The option getopt_long complains about, as the user wrote it.
std::string option_name(int short_name, const char* argument) {
  const std::string text = argument;
  if (text.rfind("--", 0) == 0 || short_name <= 0 || short_name >= 128)
    return text.substr(0, text.find('='));
  return std::string("-") + static_cast<char>(short_name);
}

/// Parses argv; gives an exit status when the run should end here.
std::optional<int> parse_options(int argc, char** argv, Options& options) {
  enum { kVcd = 128, kStackDepth, kVersion };
  static const option kLong[] = {
      {"input", required_argument, nullptr, 'i'},
      {"max-cycles", required_argument, nullptr, 'n'},
      {"trace", no_argument, nullptr, 't'},
      {"labels", required_argument, nullptr, 'l'},
      {"vcd", required_argument, nullptr, kVcd},
      {"stack-depth", required_argument, nullptr, kStackDepth},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersion},
      {nullptr, 0, nullptr, 0},
  };
  opterr = 0;
  std::set<std::string> named;  // the file options given, empty names included
  for (;;) {
    const int option = getopt_long(argc, argv, ":i:n:tl:h", kLong, nullptr);
    if (option == -1)
      break;
    std::uint64_t count = 0;
    switch (option) {
      case 'i':
        options.input = optarg;
        named.insert("--input");
        break;
      case 'n':
        if (!parse_count(optarg, kLargestLimit, count))
          return usage_error("--max-cycles needs a decimal number of cycles from 0 to " +
                             std::to_string(kLargestLimit) + ", not '" + optarg + "'");
        options.limits.max_cycles = count;
        break;
      case 't':
        options.trace = true;
        break;
      case 'l':
        options.labels = optarg;
        named.insert("--labels");
        break;
      case kVcd:
        options.vcd = optarg;
        named.insert("--vcd");
        break;
      case kStackDepth:
        if (!parse_count(optarg, 255, count))
          return usage_error(std::string("--stack-depth needs a number from 0 to 255, not '") +
                             optarg + "'");
        options.limits.stack_depth = static_cast<int>(count);
        break;
      case 'h':
        std::fputs(kUsage, stdout);
        return kStopped;
      case kVersion:
        std::printf("rovan-sim %s\n", std::string(rovan::kVersion).c_str());
        return kStopped;
      case ':':
        return usage_error("option " + option_name(optopt, argv[optind - 1]) + " needs a value");
      default:
        return usage_error("unknown option " + option_name(optopt, argv[optind - 1]) +
                           "; see rovan-sim --help");
    }
  }
  // An empty name would otherwise read as the option not given at all.
  for (const auto& [name, value] :
       {std::pair{"--input", &options.input}, std::pair{"--labels", &options.labels},
        std::pair{"--vcd", &options.vcd}})
    if (named.count(name) != 0 && value->empty())
      return usage_error(std::string("the name after ") + name + " is empty");
  if (optind == argc)
    return usage_error("no image given; see rovan-sim --help");
  if (optind + 1 < argc)
    return usage_error(std::string("one image only, but also '") + argv[optind + 1] + "' given");
  options.image = argv[optind];
  return std::nullopt;
}

/// Prints what the run does, as it does it.
class Console : public sim::Observer {
 public:
  Console(bool trace, std::map<std::uint8_t, std::string> labels, sim::VcdWriter* vcd)
      : trace_(trace), labels_(std::move(labels)), vcd_(vcd) {
    wants_steps = trace || vcd != nullptr;
  }

  void output(std::uint64_t cycle, std::uint8_t port, std::uint8_t value) override {
    std::printf("%llu %02X %02X\n", static_cast<unsigned long long>(cycle), port, value);
    if (vcd_ != nullptr)
      vcd_->output(cycle, port, value);
  }

  void instruction(std::uint64_t cycle, std::uint8_t address, std::uint16_t word,
                   const isa::Instruction& decoded) override {
    if (!trace_)
      return;
    std::string target;
    if (decoded.operation == isa::Operation::jump || decoded.operation == isa::Operation::call) {
      const auto label = labels_.find(decoded.value);
      if (label != labels_.end())
        target = label->second;
    }
    const std::string line = sim::trace_line(cycle, address, word, decoded, target);
    std::fprintf(stderr, "%s\n", line.c_str());
  }

  void boundary(std::uint64_t cycle, const sim::State& state) override {
    if (vcd_ != nullptr)
      vcd_->boundary(cycle, state);
  }

 private:
  bool trace_;
  std::map<std::uint8_t, std::string> labels_;
  sim::VcdWriter* vcd_;
};

int simulate(const Options& options) {
  sim::Program program{};
  std::map<std::uint8_t, std::string> labels;
  sim::Stimulus stimulus;
  try {
    program = image::read_image(options.image);
    if (!options.labels.empty())
      for (const image::Label& label : image::read_labels(options.labels))
        labels.emplace(label.address, label.name);  // the first name of an address wins
  } catch (const image::ReadError& error) {
    std::fprintf(stderr, "%s\n", error.message().c_str());
    return kFailure;
  }
  try {
    if (!options.input.empty())
      stimulus = sim::read_stimulus(options.input);
  } catch (const sim::InputError& error) {
    std::fprintf(stderr, "%s\n", error.message().c_str());
    return kFailure;
  }

  std::ofstream vcd_file;
  std::unique_ptr<sim::VcdWriter> vcd;
  if (!options.vcd.empty()) {
    vcd_file.open(options.vcd, std::ios::binary | std::ios::trunc);
    if (!vcd_file) {
      std::fprintf(stderr, "%s: error: cannot be written: %s\n", options.vcd.c_str(),
                   std::strerror(errno));
      return kFailure;
    }
    vcd = std::make_unique<sim::VcdWriter>(vcd_file, "rovan-sim " + std::string(kVersion));
  }

  // A trace can be millions of lines: buffer standard error like standard output.
  static char trace_buffer[1 << 16];
  if (options.trace)
    std::setvbuf(stderr, trace_buffer, _IOFBF, sizeof trace_buffer);

  sim::State state;
  sim::Limits limits = options.limits;
  limits.fast_forward = !options.trace;  // a trace shows every iteration of a waiting loop
  Console console(options.trace, std::move(labels), vcd.get());
  if (vcd)
    vcd->boundary(0, state);
  const sim::Stop stop = sim::run(program, stimulus, limits, console, state);

  int status = stop.reason == sim::StopReason::halted || stop.reason == sim::StopReason::cycle_limit
                   ? kStopped
                   : kFault;
  if (vcd) {
    vcd->finish(stop.cycle);
    vcd_file.close();
    if (!vcd_file) {
      std::fprintf(stderr, "%s: error: cannot be written\n", options.vcd.c_str());
      status = kFailure;
    }
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "rovan-sim: standard output cannot be written\n");
    status = kFailure;
  }
  std::fprintf(stderr, "%s\n", sim::stop_line(stop, state).c_str());
  std::fflush(stderr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const std::optional<int> status = parse_options(argc, argv, options))
    return *status;
  return simulate(options);
}
