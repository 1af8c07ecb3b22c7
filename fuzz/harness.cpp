#include "fuzz/harness.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <vector>

#include "app/diagnostics.h"
#include "app/run_control.h"
#include "support/scratch.h"

namespace rovan::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kClosingLines = "\nROVAN complete.\n\n";

/// A console that throws everything away but its last few characters, which tell how the run
/// ended.
class ConsoleTail : public std::streambuf {
 public:
  const std::string& tail() const { return tail_; }

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      const char byte = traits_type::to_char_type(c);
      keep(std::string_view(&byte, 1));
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    keep(std::string_view(text, static_cast<std::size_t>(count)));
    return count;
  }

 private:
  void keep(std::string_view text) {
    tail_.append(text.substr(text.size() > kKept ? text.size() - kKept : 0));
    if (tail_.size() > 2 * kKept)
      tail_.erase(0, tail_.size() - kKept);
  }

  static constexpr std::size_t kKept = 64;
  std::string tail_;
};

}  // namespace

const std::string_view kFixedProgram =
    "; Fixed program of the template target: words in the first and the last block.\r\n"
    "            CONSTANT limit, 3F\r\n"
    "            NAMEREG  s0, count\r\n"
    "start:      LOAD     count, 00        ; from zero\r\n"
    "loop:       OUTPUT   count, 01\r\n"
    "            ADD      count, 01\r\n"
    "            SUB      count, limit\r\n"
    "            JUMP     NZ, loop\r\n"
    "            ADDRESS  F0\r\n"
    "high:       CALL     start\r\n"
    "            RETURN\r\n";

Templates split_templates(std::string_view input) {
  const auto separator = input.find(kTemplateSeparator);
  if (separator == std::string_view::npos)
    return {input, {}};
  return {input.substr(0, separator), input.substr(separator + kTemplateSeparator.size())};
}

/// Line n, counted from 1, of a source as an editor shows it; a byte 26 ends the source.
std::string_view editor_line(std::string_view source, std::size_t n) {
  source = source.substr(0, source.find('\x1a'));
  for (std::size_t line = 1;; ++line) {
    const std::size_t end = std::min(source.find_first_of("\r\n"), source.size());
    if (line == n)
      return source.substr(0, end);
    if (end == source.size())
      return {};
    source.remove_prefix(source.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1);
  }
}

/// Each diagnostics line of a run stopped by source errors must name a line of the source that
/// holds a statement, since only such lines become records; a column must fall on a byte of
/// that line that is no blank, and the text ends at a colon only where it quotes the source.
std::string check_diagnostics(std::string_view diagnostics, std::string_view source) {
  constexpr std::string_view kFront = "prog.rvn:";
  constexpr std::string_view kError = " error: ";
  const auto number_at = [](std::string_view line, std::size_t& at) {
    std::size_t n = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9')
      n = n * 10 + static_cast<std::size_t>(line[at++] - '0');
    return n;
  };
  while (!diagnostics.empty()) {
    const std::string_view line = diagnostics.substr(0, diagnostics.find('\n'));
    diagnostics.remove_prefix(std::min(line.size() + 1, diagnostics.size()));
    std::size_t at = kFront.size();
    const std::size_t n = number_at(line, at);
    if (!line.starts_with(kFront) || n == 0 || line.substr(at, 1) != ":")
      return "diagnostics line without a source line: " + std::string(line) + ". ";
    ++at;
    const std::size_t column = number_at(line, at);
    if (column != 0 && line.substr(at, 1) == ":")
      ++at;
    if (line.substr(at, kError.size()) != kError)
      return "diagnostics line of another form: " + std::string(line) + ". ";
    const std::string_view text = line.substr(at + kError.size());
    const std::string_view statement = editor_line(source, n);
    if (statement.empty())
      return "diagnostics name line " + std::to_string(n) + ", which holds no statement. ";
    // A text may end in a colon only where it ends by quoting the source ("Invalid second
    // operand: in this shape:"); otherwise the line that goes on from the colon was lost.
    const std::string_view last_word = text.substr(text.rfind(' ') + 1);
    if (text.empty() || text.ends_with(": ") ||
        (text.back() == ':' && statement.find(last_word) == std::string_view::npos))
      return "diagnostics line that ends at its colon: " + std::string(line) + ". ";
    if (column > statement.size() ||
        (column != 0 && (statement[column - 1] == ' ' || statement[column - 1] == '\t')))
      return "diagnostics name column " + std::to_string(column) + " of line " + std::to_string(n) +
             ", where no field begins. ";
  }
  return {};
}

Outcome assemble_in(const fs::path& folder, std::string_view source, std::string_view vhd,
                    std::string_view coe) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    fs::remove_all(entry.path(), error);
  const fs::path& base = folder;
  testing::write_file(base / "prog.rvn", source);
  testing::write_file(base / "ROM_form.vhd", vhd);
  testing::write_file(base / "ROM_form.coe", coe);

  Outcome outcome;
  ConsoleTail tail;
  std::ostringstream diagnostics_text;
  {
    testing::InFolder in_folder(folder);
    if (!in_folder.entered()) {
      outcome.problem = "cannot enter the scratch folder " + folder.string();
      return outcome;
    }
    std::ostream console(&tail);
    Diagnostics diagnostics(diagnostics_text);
    outcome.status = run_assembler("prog", console, &diagnostics);
  }
  if (outcome.status == kExitSourceErrors)
    outcome.problem += check_diagnostics(diagnostics_text.str(), source);

  // Whatever the input, a run ends with a status of its three, a run that went to its ending
  // says so last, and the source and the templates are never changed.
  if (outcome.status < kExitSuccess || outcome.status > kExitFailure)
    outcome.problem += "exit status " + std::to_string(outcome.status) + ". ";
  const std::string& last = tail.tail();
  if (outcome.status != kExitFailure && !last.ends_with(kClosingLines))
    outcome.problem += "no closing lines after a run that was not stopped by a failure. ";
  const std::pair<const char*, std::string_view> inputs[] = {
      {"prog.rvn", source}, {"ROM_form.vhd", vhd}, {"ROM_form.coe", coe}};
  for (const auto& [name, bytes] : inputs) {
    if (!fs::is_regular_file(base / name, error) || testing::read_file(base / name) != bytes)
      outcome.problem += std::string(name) + " changed. ";
  }
  return outcome;
}

void default_artifact_prefix(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    const std::string_view argument((*argv)[i]);
    if (argument.starts_with("-artifact_prefix=") || argument.starts_with("-exact_artifact_path="))
      return;
  }
  std::error_code error;
  const fs::path here = fs::current_path(error);
  if (error)
    return;
  // Kept for the life of the process, as the fuzzing engine holds on to its arguments.
  static std::string prefix = "-artifact_prefix=" + here.string() + "/";
  static std::vector<char*> arguments;
  arguments.assign(*argv, *argv + *argc);
  arguments.push_back(prefix.data());
  arguments.push_back(nullptr);
  *argc = static_cast<int>(arguments.size()) - 1;
  *argv = arguments.data();
}

}  // namespace rovan::fuzz
