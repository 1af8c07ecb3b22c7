/*
 * Parses stimulus text into a Stimulus. read_stimulus reads a file whole, and parse_stimulus feeds
 * each numbered line to a Parser. The Parser drops the ';' comment, refuses control and non-ASCII
 * bytes, splits on spaces and tabs and dispatches on the lower-cased keyword. The first fault
 * throws image::ReadError with the name and line number, so no partial Stimulus is returned. The
 * Parser remembers the line of each port's entry and of 'interrupt every' so that a repeat can
 * name it.
 */
#include "sim/stimulus.h"

#include <vector>

#include "image/text.h"
#include "isa/text.h"

namespace rovan::sim {

namespace {

/// Beyond this a cycle count could overflow the arithmetic of a run.
constexpr std::uint64_t kLargestCycle = 1'000'000'000'000'000'000ULL;

// Splits on runs of spaces and tabs, so "in  0A\t01" gives "in", "0A", "01". After the last word,
// `end` is npos, substr runs to the end, and the next search from npos returns npos.
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string::npos)
      return words;
    const std::size_t end = line.find_first_of(" \t", at);
    words.push_back(line.substr(at, end - at));
    at = end;
  }
}

bool parse_cycle(const std::string& text, std::uint64_t& value) {
  return isa::parse_decimal(text, kLargestCycle, value);
}

class Parser {
 public:
  explicit Parser(const std::string& name) : name_(name) {}

  void line(std::string_view text, std::uint64_t number) {
    number_ = number;
    // Without a ';', find gives npos and the whole line is the entry.
    const std::string entry(text.substr(0, text.find(';')));
    // A stray control or non-ASCII byte would reach the terminal raw inside a quoted word, and a
    // NUL would cut the message short: name it by its value instead. Comments may hold anything.
    for (const char ch : entry) {
      const auto byte = static_cast<unsigned char>(ch);
      // Tab is the one control byte allowed because words_of treats it as a separator; 0x7F and
      // every byte from 0x80 up are refused.
      if ((byte < 0x20 && byte != '\t') || byte >= 0x7F)
        fail(image::shown_character(ch) + " does not belong in an entry");
    }
    const std::vector<std::string> words = words_of(entry);
    // A blank or comment-only line adds nothing.
    if (words.empty())
      return;
    const std::string keyword = isa::to_lower(words[0]);
    if (keyword == "in")
      return in_line(words);
    if (keyword == "interrupt")
      return interrupt_line(words);
    fail("unknown entry '" + words[0] + "'; an entry is 'in' or 'interrupt'");
  }

  // Moves the result out, so it is called once, after the last line.
  Stimulus result() { return std::move(stimulus_); }

 private:
  [[noreturn]] void fail(const std::string& text) const {
    throw image::ReadError{name_, number_, text};
  }

  // "in 0A 01 02" gives port 0A the values 01 then 02; all values are checked before the port is
  // recorded.
  void in_line(const std::vector<std::string>& words) {
    if (words.size() < 3)
      fail("'in' needs a port and at least one value");
    std::uint8_t port = 0;
    if (!isa::parse_hex_byte(words[1], port))
      fail("port '" + words[1] + "' is not two hexadecimal digits");
    std::vector<std::uint8_t> values;
    for (std::size_t i = 2; i < words.size(); ++i) {
      std::uint8_t value = 0;
      if (!isa::parse_hex_byte(words[i], value))
        fail("value '" + words[i] + "' is not two hexadecimal digits");
      values.push_back(value);
    }
    // try_emplace inserts only for a new port; for a repeat, `earlier` holds the first entry's
    // line for the message.
    const auto [earlier, added] = port_lines_.try_emplace(port, number_);
    if (!added)
      fail("port " + words[1] + " already has its values from line " +
           std::to_string(earlier->second));
    stimulus_.inputs[port] = std::move(values);
  }

  // "interrupt 500" appends cycle 500, with duplicates and any order kept. "interrupt every 100"
  // sets the period.
  void interrupt_line(const std::vector<std::string>& words) {
    if (words.size() < 2)
      fail("'interrupt' needs a cycle or 'every' and a number of cycles");
    if (isa::to_lower(words[1]) == "every") {
      if (words.size() < 3)
        fail("'interrupt every' needs a number of cycles");
      const std::uint64_t period = cycle_count(words[2]);
      if (period == 0)
        fail("'interrupt every 0' would raise the interrupt at every cycle at once");
      // Extra words are reported before a second 'every'.
      no_more(words, 3);
      // every_line_ is 0 until the first 'every' entry records its line.
      if (every_line_ != 0)
        fail("a second 'interrupt every'; the first is on line " + std::to_string(every_line_));
      every_line_ = number_;
      stimulus_.interrupt_every = period;
      return;
    }
    const std::uint64_t cycle = cycle_count(words[1]);
    no_more(words, 2);
    stimulus_.interrupts.push_back(cycle);
  }

  std::uint64_t cycle_count(const std::string& text) const {
    std::uint64_t value = 0;
    if (!parse_cycle(text, value))
      fail("'" + text + "' is not a decimal number of cycles up to " +
           std::to_string(kLargestCycle));
    return value;
  }

  void no_more(const std::vector<std::string>& words, std::size_t used) const {
    if (words.size() > used)
      fail("unexpected '" + words[used] + "' at the end of the line");
  }

  // A reference: the Parser must not outlive the name it was given.
  const std::string& name_;
  std::uint64_t number_ = 0;
  Stimulus stimulus_;
  std::map<std::uint8_t, std::uint64_t> port_lines_;
  std::uint64_t every_line_ = 0;
};

}  // namespace

Stimulus parse_stimulus(std::string_view bytes, const std::string& name) {
  Parser parser(name);
  image::for_each_line(
      bytes, [&](std::string_view line, std::uint64_t number) { parser.line(line, number); });
  return parser.result();
}

// The path also names the file in error messages.
Stimulus read_stimulus(const std::string& path, image::FileIdentity* identity) {
  return parse_stimulus(image::read_whole_file(path, identity), path);
}

}  // namespace rovan::sim
