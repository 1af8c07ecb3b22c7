#include "app/command_line.h"

#include <algorithm>
#include <cerrno>

#include "app/diagnostics.h"
#include "app/run_control.h"
#include "model/run.h"

namespace rovan {
namespace {

constexpr std::string_view kHelp =
    R"(Usage: rovan NAME
       rovan --diagnostics NAME
       rovan -- NAME
       rovan --help
       rovan --version

Assembles the ROVAN program in NAME.rvn. NAME is lower-cased, and ".rvn" is
added unless it already ends so. The words after "rovan" are joined by single
blanks into NAME; leading blanks are dropped, those inside and at its end
belong to it. The console shows every pass, every error and the outcome.

Options, recognised only as the first word and only written out in full:
  --diagnostics NAME  assemble NAME as usual and also give each error on
                      standard error as "FILE:LINE: error: TEXT", or as
                      "FILE: error: TEXT" for a failure that ends the run
  --                  assemble NAME even when it begins with "--"
  --help              show this help and exit
  --version           show the version and exit

Output files, written beside NAME.rvn:
  NAME.log   the assembler log: each line with its address, instruction word
             and operand values
  NAME.fmt   the source with labels, statements and comments in columns
  NAME.coe   the coefficient file, made from ROM_form.coe
  NAME.vhd   the VHDL memory definition, made from ROM_form.vhd
  NAME.hex   the 256 instruction words, one a line, in hexadecimal
  NAME.dec   the same words in decimal
In the current folder: constant.txt and labels.txt list the constant and line
labels; pass1.dat to pass5.dat hold the work of the passes. The templates
ROM_form.coe and ROM_form.vhd are read from the current folder. Once NAME.rvn
is found, a run first deletes the pass files, both listings and the six
outputs of NAME that an earlier run left.

Exit status:
  0  the program was assembled
  1  the source has errors; no output file was written
  2  no NAME, a fatal failure such as a missing file, or a wrong option
)";

constexpr std::string_view kTryHelp = "Try 'rovan --help'.\n";

std::string_view drop_leading_blanks(std::string_view text) {
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  return text;
}

Command misuse(std::string complaint) {
  return {Request::misuse, "rovan: " + complaint + "\n" + std::string(kTryHelp)};
}

/// An option that stands alone: whatever follows it is a mistake.
Command alone(Request request, std::string_view word, std::string_view rest) {
  if (rest.empty())
    return {request, {}};
  return misuse("unexpected '" + std::string(rest) + "' after '" + std::string(word) + "'");
}

/// A script that asked for the help or the version must learn when it did not get it, and the
/// person who typed it why, as after a run whose console was refused.
int answered(std::ostream& out) {
  out.flush();
  if (out)
    return kExitSuccess;
  report_console_failure(out, EIO);
  return kExitFailure;
}

}  // namespace

Command read_command(std::string_view argument_text) {
  const std::string_view text = drop_leading_blanks(argument_text);
  if (!text.starts_with("--"))
    return {Request::assemble, std::string(argument_text)};
  const std::size_t blank = std::min(text.find(' '), text.size());
  const std::string_view word = text.substr(0, blank);
  const std::string_view rest = drop_leading_blanks(text.substr(blank));
  if (word == "--")
    return {Request::assemble, std::string(rest)};
  if (word == "--diagnostics")
    return {Request::diagnostics, std::string(rest)};
  if (word == "--help")
    return alone(Request::help, word, rest);
  if (word == "--version")
    return alone(Request::version, word, rest);
  return misuse("unknown option '" + std::string(word) + "'");
}

bool runs_assembler(const Command& command) {
  return command.request == Request::assemble || command.request == Request::diagnostics;
}

int carry_out(const Command& command, std::ostream& out, std::ostream& err) {
  switch (command.request) {
    case Request::assemble:
      return run_assembler(command.text, out);
    case Request::diagnostics: {
      Diagnostics diagnostics(err);
      return run_assembler(command.text, out, &diagnostics);
    }
    case Request::help:
      out << kHelp;
      return answered(out);
    case Request::version:
      out << "rovan " << kVersion << '\n';
      return answered(out);
    case Request::misuse:
      break;
  }
  err << command.text;
  return kExitFailure;
}

}  // namespace rovan
