/*
 * Reads the joined argument text as one command and carries it out. `read_command` drops leading
 * blanks, takes the text as a name unless it starts with "--", and otherwise matches the first
 * word exactly against the options, keeping the rest as the name or as a mistake. `carry_out` runs
 * the assembler on the real console, adds diagnostics on `err`, or swaps in a console that
 * discards everything. It prints help or the version and checks the stream, or writes a misuse's
 * prepared text to `err`. `shows_console` tells a caller which requests write a console to `out`.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <streambuf>

#include "app/diagnostics.h"
#include "app/run_control.h"
#include "model/run.h"

namespace rovan {
namespace {

constexpr std::string_view kHelp =
    R"(Usage: rovan NAME
       rovan --diagnostics NAME
       rovan --quiet NAME
       rovan -- NAME
       rovan --help
       rovan --version

Assembles the ROVAN program in NAME.rvn. NAME is lower-cased, and ".rvn" is
added unless it already ends so. The words after "rovan" are joined by single
blanks into NAME; leading blanks are dropped, those inside and at its end
belong to it. The console shows every pass, every error and the outcome.

Options, recognised only as the first word and only written out in full:
  --diagnostics NAME  assemble NAME as usual and also give each error on
                      standard error, one line each, as
                      "FILE:LINE:COLUMN: error: TEXT" (COLUMN: the field the
                      error concerns, counted in bytes from 1), as
                      "FILE:LINE: error: TEXT" for the statement as a whole,
                      or as "FILE: error: TEXT" for a failure that ends the run
  --quiet NAME        assemble NAME with nothing on standard output and the
                      screen left alone; errors go to standard error as with
                      --diagnostics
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
  // `find_first_not_of` gives npos when the text is all blanks; taking the minimum with the size
  // makes "   " empty instead of overrunning `remove_prefix`.
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  return text;
}

/// The console of a quiet run: takes every line and shows none.
class DiscardingBuffer final : public std::streambuf {
 protected:
  // Returning `not_eof(c)` means even an EOF argument is not reported as a failure, and `xsputn`
  // claims every byte, so a stream on this buffer never enters a failed state.
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

Command misuse(std::string complaint) {
  // For example, "--x" gives "rovan: unknown option '--x'\nTry 'rovan --help'.\n", which
  // `carry_out` writes to `err` unchanged.
  return {Request::misuse, "rovan: " + complaint + "\n" + std::string(kTryHelp)};
}

/// An option that stands alone: whatever follows it is a mistake.
Command alone(Request request, std::string_view word, std::string_view rest) {
  // `rest` has already lost its leading blanks, so "--help   " counts as alone while "--help x" is
  // a misuse.
  if (rest.empty())
    return {request, {}};
  return misuse("unexpected '" + std::string(rest) + "' after '" + std::string(word) + "'");
}

/// A script that asked for the help or the version must learn when it did not get it, and the
/// person who typed it why, as after a run whose console was refused.
int answered(std::ostream& out) {
  // Flushing first lets a write error still held in the buffer show in the stream's state before
  // it is tested.
  out.flush();
  if (out)
    return kExitSuccess;
  report_console_failure(out, EIO);
  return kExitFailure;
}

}  // namespace

Command read_command(std::string_view argument_text) {
  const std::string_view text = drop_leading_blanks(argument_text);
  // Not an option: the original text goes on unchanged, leading blanks included.
  if (!text.starts_with("--"))
    return {Request::assemble, std::string(argument_text)};
  // `blank` is the first space or the end. "--quiet  my prog " gives `word` "--quiet" and `rest`
  // "my prog ", keeping inner and trailing blanks.
  const std::size_t blank = std::min(text.find(' '), text.size());
  const std::string_view word = text.substr(0, blank);
  const std::string_view rest = drop_leading_blanks(text.substr(blank));
  // "-- --help" assembles a program named "--help" instead of showing help.
  if (word == "--")
    return {Request::assemble, std::string(rest)};
  if (word == "--diagnostics")
    return {Request::diagnostics, std::string(rest)};
  if (word == "--quiet") {
    // Its run could show neither the usage text nor anything else.
    if (rest.empty())
      return misuse("missing NAME after '--quiet'");
    return {Request::quiet, std::string(rest)};
  }
  if (word == "--help")
    return alone(Request::help, word, rest);
  if (word == "--version")
    return alone(Request::version, word, rest);
  // Comparisons are exact, so "--hel", "--Help" and "--diagnostics=x" all land here.
  return misuse("unknown option '" + std::string(word) + "'");
}

// Quiet, help, version and misuse requests never run a console on `out`.
bool shows_console(const Command& command) {
  return command.request == Request::assemble || command.request == Request::diagnostics;
}

int carry_out(const Command& command, std::ostream& out, std::ostream& err) {
  switch (command.request) {
    case Request::assemble:
      return run_assembler(command.text, out);
    case Request::diagnostics: {
      // `diagnostics` lives in this case's block, so the pointer handed to `run_assembler` stays
      // valid for the whole run.
      Diagnostics diagnostics(err);
      return run_assembler(command.text, out, &diagnostics);
    }
    case Request::quiet: {
      // `discarded` is declared before `nowhere`, so it is destroyed after the stream that writes
      // into it.
      DiscardingBuffer discarded;
      std::ostream nowhere(&discarded);
      Diagnostics diagnostics(err);
      return run_assembler(command.text, nowhere, &diagnostics);
    }
    case Request::help:
      out << kHelp;
      return answered(out);
    case Request::version:
      out << "rovan " << kVersion << '\n';
      return answered(out);
    // A misuse leaves the switch, and its prepared complaint is written to `err` below with the
    // failure status.
    case Request::misuse:
      break;
  }
  err << command.text;
  return kExitFailure;
}

}  // namespace rovan
