#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovan::tools {

/// The exit statuses of rovan-dis, rovan-sim and rovan-run-firmware.
inline constexpr int kExitSuccess = 0;
/// rovan-dis: words that are no instruction; rovan-sim, rovan-run-firmware: a fault of the
/// program.
inline constexpr int kExitFindings = 1;
/// A usage error, or a file or stream that cannot be read or written.
inline constexpr int kExitFailure = 2;

/// The texts of the refusals the tools give, in one table so that each reads the same in all.
/// `{}` stands for each argument in turn.
enum class Message {
  unknown_option,
  unexpected_argument,
  option_needed,
  bad_choice,
  bad_period,
  ambiguous_option,
  option_needs_value,
  option_takes_no_value,
  empty_name,
  bad_number,
  no_image,
  one_image_only,
  empty_image_name,
  same_as_input,
};
std::string message_text(Message message, std::initializer_list<std::string_view> arguments = {});

/// One option of a tool. Every tool also has -h, --help and --version.
struct OptionSpec {
  int id;                       ///< what the tool's code calls it
  char short_name;              ///< '\0' when it has none
  std::string_view long_name;   ///< without the "--"; empty when it has none
  std::string_view value_name;  ///< empty when it takes no value; "FILE" for a file name
  std::string_view help;        ///< what it does, one paragraph, for --help
};

/// One option as the command line gave it.
struct GivenOption {
  int id;
  std::string spelled;  ///< as the user wrote it, without any "=value"
  std::string value;
};

/// The command line: the options in their order, and the other words.
struct CommandLine {
  std::vector<GivenOption> options;
  std::vector<std::string> operands;

  /// The value of the last option `id` given, or nullptr when it was not given.
  const GivenOption* last(int id) const;
};

/// A mistake on the command line: the tool names it and points to --help, exit status 2.
struct UsageError {
  std::string text;
};

/// A tool as --help shows it: "Usage: NAME OPERANDS", the paragraphs of `about` (refilled),
/// "Options:" with one row for each option (the help options last), then `more` as it stands
/// (its sections, "Exit status:" last, within 79 columns).
struct Tool {
  std::string_view name;      ///< "rovan-dis", as it is installed
  std::string_view operands;  ///< "[options] IMAGE"
  std::string_view about;
  std::span<const OptionSpec> options;
  std::string_view more;
};

/// The text of --help, in the one style of every program of rovan, within 79 columns.
std::string help_text(const Tool& tool);

/// Runs a tool's `body` inside the layer the tools share: the process set up as the assembler's
/// (closed standard descriptors held, files being written removed on an interrupt), the command
/// line parsed, --help and --version answered, and every refusal, unreadable input, unwritable
/// file or stream ended with its line on standard error and exit status 2. Gives the exit status.
int run_tool(const Tool& tool, int argc, char** argv,
             const std::function<int(const CommandLine&)>& body);

/// Parses the words after the program's name: options anywhere, clustered short options, values
/// after a blank or attached ("-ofile", "--labels=file"), long options by any unambiguous
/// beginning, and "--" ending the options. A FILE value must not be empty. Throws UsageError.
CommandLine parse_command_line(std::span<const OptionSpec> options,
                               const std::vector<std::string>& words);

/// The one image a tool reads. Throws UsageError when there is none, more than one, or its name
/// is empty.
const std::string& only_image(const CommandLine& line);

/// The decimal value of `option`, from 0 to `largest`. Throws UsageError.
std::uint64_t number_value(const GivenOption& option, std::uint64_t largest);

/// The time of one cycle in a waveform, as --vcd-period gives it.
struct Period {
  std::uint64_t count = 1;
  std::string unit = "ns";
};
/// "10ns": a whole number from 1 to 1,000,000 and a unit of a dump's time scale (fs, ps, ns, us,
/// ms or s). Throws UsageError.
Period period_value(const GivenOption& option);

}  // namespace rovan::tools
