/*
 * Provides the command-line layer the tools share. parse_command_line turns the words into options
 * and operands, checked against a tool's specs plus --help and --version. help_text lays out
 * --help, and message_text fills in the shared refusal texts. run_tool ties these together: it
 * runs the tool's body and turns each thrown error into lines on standard error and exit status 2.
 * Usage, read, output and allocation errors go through the buffered standard error stream. A
 * failing stream is reported by a direct write instead.
 */
#include "tools/cli.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "image/read_file.h"
#include "image/text.h"
#include "isa/version.h"
#include "platform/process.h"
#include "tools/output_file.h"
#include "tools/streams.h"

namespace rovan::tools {
namespace {

// Indexed by Message's value, so entries must keep the enum's order; each "{}" takes the next
// argument in turn.
constexpr std::array<std::string_view, 14> kMessages = {
    "unknown option '{}'",
    "unexpected '{}'",
    "option '{}' is needed",
    "option '{}' is {}, not '{}'",
    "option '{}' needs a whole number from 1 to 1000000 and a unit (fs, ps, ns, us, ms or s), "
    "such as 10ns, not '{}'",
    "option '{}' is ambiguous",
    "option '{}' needs a value",
    "option '{}' takes no value",
    "the name after '{}' is empty",
    "option '{}' needs a decimal number from 0 to {}, not '{}'",
    "no image named",
    "one image only, but '{}' follows '{}'",
    "the image name is empty",
    "cannot write: the same file as the input '{}'",
};

// Negative, so they stay apart from option ids counted from 0, such as those of rovan-dis.
enum : int { kHelpOption = -1, kVersionOption = -2 };

/// Every tool's own options, then the two that every tool has.
std::vector<OptionSpec> with_common_options(std::span<const OptionSpec> options) {
  std::vector<OptionSpec> all(options.begin(), options.end());
  // Appended last, so they show last in --help, and short_option finds a tool's own option first
  // if it also uses 'h'.
  all.push_back({kHelpOption, 'h', "help", "", "show this help and exit"});
  all.push_back({kVersionOption, '\0', "version", "", "show the version and exit"});
  return all;
}

/// "  -l, --labels FILE": an option as the first column of --help shows it.
std::string option_column(const OptionSpec& option) {
  // An option without a short name gets four blanks in its place, so long names line up: "  -l,
  // --labels FILE" against "      --version".
  std::string text = option.short_name != '\0' ? std::string("  -") + option.short_name : "    ";
  if (!option.long_name.empty())
    text += (option.short_name != '\0' ? ", --" : "  --") + std::string(option.long_name);
  if (!option.value_name.empty())
    text += " " + std::string(option.value_name);
  return text;
}

/// `text` after `first`, its words wrapped to fit kHelpWidth columns, each further line
/// indented to `indent`.
std::string wrapped(std::string first, std::string_view text, std::size_t indent) {
  constexpr std::size_t kHelpWidth = 79;
  std::string result;
  std::string line = std::move(first);
  bool line_has_words = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, end - at);
    // Steps past the blank; after the last word, at becomes size + 1 and the loop ends.
    at = end + 1;
    if (word.empty())
      continue;
    if (line_has_words && line.size() + 1 + word.size() > kHelpWidth) {
      result += line + "\n";
      line = std::string(indent, ' ');
      line_has_words = false;
    }
    if (line_has_words)
      line += ' ';
    line += word;
    line_has_words = true;
  }
  return result + line + "\n";
}

/// The option a word after "--" names: the one of that name, else the only one it begins.
const OptionSpec& long_option(std::span<const OptionSpec> options, std::string_view name,
                              std::string_view spelled) {
  // An exact name returns at once; otherwise the single option the name begins is taken, so
  // "--lab" finds "labels".
  const OptionSpec* found = nullptr;
  for (const OptionSpec& option : options) {
    if (option.long_name.empty() || !option.long_name.starts_with(name))
      continue;
    if (option.long_name == name)
      return option;
    if (found != nullptr)
      throw UsageError{message_text(Message::ambiguous_option, {spelled})};
    found = &option;
  }
  // An empty name after the dashes is refused as unknown even when only one option could match it.
  if (found == nullptr || name.empty())
    throw UsageError{message_text(Message::unknown_option, {spelled})};
  return *found;
}

const OptionSpec& short_option(std::span<const OptionSpec> options, char name) {
  for (const OptionSpec& option : options) {
    if (option.short_name == name)
      return option;
  }
  throw UsageError{message_text(Message::unknown_option, {std::string("-") + name})};
}

// Only FILE values must be non-empty; other kinds pass an empty value on to the tool's own checks.
GivenOption given(const OptionSpec& option, std::string spelled, std::string value) {
  if (option.value_name == "FILE" && value.empty())
    throw UsageError{message_text(Message::empty_name, {spelled})};
  return {option.id, std::move(spelled), std::move(value)};
}

/// Writes a reason to standard error directly, past whatever the buffered stream holds: the run
/// is ending, and the buffered stream may be the one that failed.
void report(std::string_view text) {
  platform::write_standard_error(std::string(text) + "\n");
}

// Flushes at once, so the answer is out before the success status returns.
int answer(StandardStream& out, std::string_view text) {
  out.write(text);
  out.flush();
  return kExitSuccess;
}

}  // namespace

// Extra arguments are ignored, and placeholders without an argument stay as a literal "{}". For
// example, unknown_option with "-x" gives "unknown option '-x'".
std::string message_text(Message message, std::initializer_list<std::string_view> arguments) {
  const std::string_view format = kMessages[static_cast<std::size_t>(message)];
  std::string text;
  const std::string_view* argument = arguments.begin();
  for (std::size_t at = 0; at < format.size(); ++at) {
    if (format.substr(at, 2) == "{}" && argument != arguments.end()) {
      text += *argument++;
      ++at;
    } else {
      text += format[at];
    }
  }
  return text;
}

// The column is the widest option column plus two blanks; each row is padded to it, and its
// wrapped help continues indented to it.
std::string help_text(const Tool& tool) {
  const std::vector<OptionSpec> options = with_common_options(tool.options);
  std::size_t column = 0;
  for (const OptionSpec& option : options)
    column = std::max(column, option_column(option).size() + 2);
  std::string text = "Usage: " + std::string(tool.name) + " " + std::string(tool.operands) + "\n";
  // Each paragraph of `about` refilled to the width of the options.
  for (std::size_t at = 0; at < tool.about.size();) {
    // Paragraphs split at blank lines, and single newlines become blanks so wrapped can refill
    // them; the step of 2 past the text's end stops the loop.
    const std::size_t end = std::min(tool.about.find("\n\n", at), tool.about.size());
    std::string paragraph(tool.about.substr(at, end - at));
    std::replace(paragraph.begin(), paragraph.end(), '\n', ' ');
    text += "\n" + wrapped("", paragraph, 0);
    at = end + 2;
  }
  text += "\nOptions:\n";
  for (const OptionSpec& option : options) {
    std::string first = option_column(option);
    first.resize(column, ' ');
    text += wrapped(std::move(first), option.help, column);
  }
  if (!tool.more.empty())
    text += "\n" + std::string(tool.more);
  return text;
}

// Scanning from the back makes a repeated option's last value win: "-o a -o b" gives b.
const GivenOption* CommandLine::last(int id) const {
  for (auto option = options.rbegin(); option != options.rend(); ++option) {
    if (option->id == id)
      return &*option;
  }
  return nullptr;
}

CommandLine parse_command_line(std::span<const OptionSpec> options,
                               const std::vector<std::string>& words) {
  CommandLine line;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Every word after "--" is an operand, even one that starts with '-'.
    if (word == "--") {
      line.operands.insert(line.operands.end(), words.begin() + static_cast<std::ptrdiff_t>(i + 1),
                           words.end());
      break;
    }
    // A lone "-" counts as an operand, like any word that does not start with '-'.
    if (word.size() < 2 || word[0] != '-') {
      line.operands.push_back(word);
      continue;
    }
    if (word[1] == '-') {
      // spelled stops before '=' so errors quote only the option: "--labels=x" gives "--labels"
      // and value "x".
      const std::size_t equals = word.find('=');
      const std::string spelled = word.substr(0, equals);
      const OptionSpec& option = long_option(options, std::string_view(spelled).substr(2), spelled);
      if (option.value_name.empty()) {
        if (equals != std::string::npos)
          throw UsageError{message_text(Message::option_takes_no_value, {spelled})};
        line.options.push_back({option.id, spelled, ""});
      } else if (equals != std::string::npos) {
        line.options.push_back(given(option, spelled, word.substr(equals + 1)));
      } else if (i + 1 < words.size()) {
        line.options.push_back(given(option, spelled, words[++i]));
      } else {
        throw UsageError{message_text(Message::option_needs_value, {spelled})};
      }
      continue;
    }
    // In a cluster, each flag uses one letter. The first letter that takes a value consumes the
    // rest of the word, as in "-ofile", or the next word when it is the last letter. The cluster
    // then ends.
    for (std::size_t at = 1; at < word.size(); ++at) {
      const OptionSpec& option = short_option(options, word[at]);
      const std::string spelled = std::string("-") + word[at];
      if (option.value_name.empty()) {
        line.options.push_back({option.id, spelled, ""});
        continue;
      }
      if (at + 1 < word.size())
        line.options.push_back(given(option, spelled, word.substr(at + 1)));
      else if (i + 1 < words.size())
        line.options.push_back(given(option, spelled, words[++i]));
      else
        throw UsageError{message_text(Message::option_needs_value, {spelled})};
      break;
    }
  }
  return line;
}

const std::string& only_image(const CommandLine& line) {
  if (line.operands.empty())
    throw UsageError{message_text(Message::no_image)};
  if (line.operands.size() > 1)
    throw UsageError{message_text(Message::one_image_only, {line.operands[1], line.operands[0]})};
  if (line.operands[0].empty())
    throw UsageError{message_text(Message::empty_image_name)};
  return line.operands[0];
}

std::uint64_t number_value(const GivenOption& option, std::uint64_t largest) {
  std::uint64_t value = 0;
  if (!image::parse_decimal(option.value, largest, value))
    throw UsageError{
        message_text(Message::bad_number, {option.spelled, std::to_string(largest), option.value})};
  return value;
}

Period period_value(const GivenOption& option) {
  const std::string& text = option.value;
  // Leading digits form the count and the rest must be exactly a unit: "10ns" gives 10 and "ns",
  // while "10 ns" leaves " ns", which is no unit.
  const std::size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
  Period period{0, text.substr(digits)};
  const bool unit_known = period.unit == "fs" || period.unit == "ps" || period.unit == "ns" ||
                          period.unit == "us" || period.unit == "ms" || period.unit == "s";
  if (!unit_known ||
      !image::parse_decimal(std::string_view(text).substr(0, digits), 1'000'000, period.count) ||
      period.count == 0)
    throw UsageError{message_text(Message::bad_period, {option.spelled, text})};
  return period;
}

int run_tool(const Tool& tool, int argument_count, char** argument_values,
             const std::function<int(const CommandLine&)>& body) {
  prepare_process();
  platform::Arguments arguments(argument_count, argument_values);
  const int argc = arguments.count();
  char** const argv = arguments.values();
  const std::string name(tool.name);
  int status = kExitFailure;
  try {
    try {
      const std::vector<OptionSpec> options = with_common_options(tool.options);
      // min(argc, 1) skips the program's name when there is one, so a count of 0 gives no words.
      const CommandLine line = parse_command_line(
          options, std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
      // --help wins over --version and over the body, in whatever order they came, but only once
      // the whole line has parsed.
      if (line.last(kHelpOption) != nullptr)
        status = answer(standard_output(), help_text(tool));
      else if (line.last(kVersionOption) != nullptr)
        status = answer(standard_output(), name + " " + std::string(kVersion) + "\n");
      else
        status = body(line);
      // Flushed inside the try, so a stream failing at this point is still reported.
      standard_output().flush();
      standard_error().flush();
      return status;
    } catch (const UsageError& error) {
      standard_error().line(name + ": " + error.text);
      standard_error().line("Try '" + name + " --help'.");
    } catch (const image::ReadError& error) {
      standard_error().line(error.message());
    } catch (const OutputError& error) {
      standard_error().line(error.message());
    } catch (const std::bad_alloc&) {
      standard_error().line(name + ": out of memory");
    }
    standard_error().flush();
  } catch (const StreamError& error) {
    report(name + ": " + error.stream + ": " + platform::error_text(error.error));
  }
  return kExitFailure;
}

}  // namespace rovan::tools
