#include "sim/stimulus.h"

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <vector>

#include "platform/platform.h"

namespace rovan::sim {

namespace {

/// Beyond this a cycle count could overflow the arithmetic of a run.
constexpr std::uint64_t kLargestCycle = 1'000'000'000'000'000'000ULL;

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

std::string lower(std::string text) {
  for (char& ch : text)
    if (ch >= 'A' && ch <= 'Z')
      ch = static_cast<char>(ch - 'A' + 'a');
  return text;
}

int hex_digit(char ch) {
  if (ch >= '0' && ch <= '9')
    return ch - '0';
  if (ch >= 'A' && ch <= 'F')
    return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f')
    return ch - 'a' + 10;
  return -1;
}

bool parse_hex2(const std::string& text, std::uint8_t& value) {
  if (text.size() != 2 || hex_digit(text[0]) < 0 || hex_digit(text[1]) < 0)
    return false;
  value = static_cast<std::uint8_t>(hex_digit(text[0]) * 16 + hex_digit(text[1]));
  return true;
}

bool parse_decimal(const std::string& text, std::uint64_t& value) {
  if (text.empty())
    return false;
  value = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9')
      return false;
    if (value > kLargestCycle / 10)
      return false;
    value = value * 10 + static_cast<std::uint64_t>(ch - '0');
  }
  return value <= kLargestCycle;
}

class Parser {
 public:
  explicit Parser(const std::string& name) : name_(name) {}

  void line(const std::string& text, int number) {
    number_ = number;
    const std::string entry = text.substr(0, text.find(';'));
    // A stray control or non-ASCII byte would reach the terminal raw inside a quoted word, and a
    // NUL would cut the message short: name it by its value instead. Comments may hold anything.
    for (const char ch : entry) {
      const auto byte = static_cast<unsigned char>(ch);
      if ((byte < 0x20 && byte != '\t') || byte >= 0x7F) {
        char name[16];
        std::snprintf(name, sizeof name, "byte 0x%02X", byte);
        fail(std::string(name) + " does not belong in an entry");
      }
    }
    const std::vector<std::string> words = words_of(entry);
    if (words.empty())
      return;
    const std::string keyword = lower(words[0]);
    if (keyword == "in")
      return in_line(words);
    if (keyword == "interrupt")
      return interrupt_line(words);
    fail("unknown entry '" + words[0] + "'; an entry is 'in' or 'interrupt'");
  }

  Stimulus result() { return std::move(stimulus_); }

 private:
  [[noreturn]] void fail(const std::string& text) const { throw InputError{name_, number_, text}; }

  void in_line(const std::vector<std::string>& words) {
    if (words.size() < 3)
      fail("'in' needs a port and at least one value");
    std::uint8_t port = 0;
    if (!parse_hex2(words[1], port))
      fail("port '" + words[1] + "' is not two hexadecimal digits");
    std::vector<std::uint8_t> values;
    for (std::size_t i = 2; i < words.size(); ++i) {
      std::uint8_t value = 0;
      if (!parse_hex2(words[i], value))
        fail("value '" + words[i] + "' is not two hexadecimal digits");
      values.push_back(value);
    }
    const auto [earlier, added] = port_lines_.try_emplace(port, number_);
    if (!added)
      fail("port " + words[1] + " already has its values from line " +
           std::to_string(earlier->second));
    stimulus_.inputs[port] = std::move(values);
  }

  void interrupt_line(const std::vector<std::string>& words) {
    if (words.size() < 2)
      fail("'interrupt' needs a cycle or 'every' and a number of cycles");
    if (lower(words[1]) == "every") {
      if (words.size() < 3)
        fail("'interrupt every' needs a number of cycles");
      const std::uint64_t period = cycle_count(words[2]);
      if (period == 0)
        fail("'interrupt every 0' would raise the interrupt at every cycle at once");
      no_more(words, 3);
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
    if (!parse_decimal(text, value))
      fail("'" + text + "' is not a decimal number of cycles up to " +
           std::to_string(kLargestCycle));
    return value;
  }

  void no_more(const std::vector<std::string>& words, std::size_t used) const {
    if (words.size() > used)
      fail("unexpected '" + words[used] + "' at the end of the line");
  }

  const std::string& name_;
  int number_ = 0;
  Stimulus stimulus_;
  std::map<std::uint8_t, int> port_lines_;
  int every_line_ = 0;
};

}  // namespace

std::string InputError::message() const {
  if (line == 0)
    return file + ": error: " + text;
  return file + ":" + std::to_string(line) + ": error: " + text;
}

Stimulus parse_stimulus(std::istream& in, const std::string& name) {
  Parser parser(name);
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    if (!text.empty() && text.back() == '\r')
      text.pop_back();
    parser.line(text, number);
  }
  if (in.bad())
    throw InputError{name, 0, "cannot be read"};
  return parser.result();
}

Stimulus read_stimulus(const std::string& path) {
  // Only a regular file is read: a named pipe would hold the run until a writer came, and a
  // device (/dev/zero, NUL, CON) is no list of inputs.
  platform::FileKind kind = platform::FileKind::other;
  const platform::FileHandle file = platform::open_for_reading(path, kind);
  if (file == platform::kNoFile)
    throw InputError{path, 0, "cannot be opened: " + platform::error_text(errno)};
  const struct Closer {
    platform::FileHandle file;
    ~Closer() { platform::close_file(file); }
  } closer{file};
  if (kind == platform::FileKind::folder)
    throw InputError{path, 0, "is a folder, not an input file"};
  if (kind != platform::FileKind::regular)
    throw InputError{path, 0, "is not a regular file, not an input file"};
  std::string bytes;
  char buffer[8192];
  for (long long count; (count = platform::read_file(file, buffer, sizeof buffer)) != 0;) {
    if (count < 0 && errno == EINTR)
      continue;
    if (count < 0)
      throw InputError{path, 0, "cannot be read"};
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  std::istringstream in(bytes);
  return parse_stimulus(in, path);
}

}  // namespace rovan::sim
