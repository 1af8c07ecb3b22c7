#pragma once

#include <cerrno>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "model/failure.h"
#include "model/files.h"
#include "model/tables.h"

namespace rovan {

inline constexpr std::string_view kVersion = "1.10";

/// Which kind of file the run is opening or deleting; the trap words a missing file by it.
enum class FileKind { none, rvn, cleanup, coe, vhd };

/// Everything one run knows. Each pass takes it by reference; nothing else links the passes.
struct Run {
  explicit Run(std::ostream& out) : console(out) {}

  /// Prints one console line; a console that refuses it ends the run with ConsoleFailure.
  void print(std::string_view line = {}) {
    // Straight to the stream's buffer: the echo of every source line is a large part of a run.
    // A buffer that refused once is never touched again, as some are left where one more
    // character would land past their end.
    if (console.rdstate() == std::ios_base::goodbit) [[likely]] {
      std::streambuf& out = *console.rdbuf();
      const auto size = static_cast<std::streamsize>(line.size());
      if (out.sputn(line.data(), size) == size &&
          !std::streambuf::traits_type::eq_int_type(out.sputc('\n'),
                                                    std::streambuf::traits_type::eof())) [[likely]]
        return;
      console_refused(errno);
    }
    console_refused(EIO);
  }
  /// Hands the console's buffered lines on; a console that refuses them ends the run likewise.
  void flush_console() {
    if (console.rdstate() != std::ios_base::goodbit)
      console_refused(EIO);
    if (console.rdbuf()->pubsync() != 0)
      console_refused(errno);
  }
  /// Prints a pass heading framed by empty lines.
  void print_heading(std::string_view heading) {
    print();
    print(heading);
    print();
  }

  /// Source-error lines that follow a report already begun; the pass stops after the statement.
  void advise(std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines)
      print(line);
    error_flag = true;
  }
  /// A source-error report: an empty line, then its lines.
  void report_error(std::initializer_list<std::string_view> lines) {
    print();
    advise(lines);
  }

  std::ostream& console;

  std::string source_name;
  std::string base_name;
  std::string log_name;
  std::string coe_name;
  std::string vhd_name;
  std::string fmt_name;
  std::string hex_name;
  std::string dec_name;

  FileKind file_kind = FileKind::none;
  bool error_flag = false;

  RegisterTable registers;
  ConstantTable constants;
  LabelTable labels;
  MemoryImage memory;

  /// Opened at start-up so a missing source leaves an earlier run's files alone; pass 1 reads it.
  std::unique_ptr<InputFile> source;

  /// Left by pass 5 for the layout of the log.
  std::size_t label_width = 0;
  std::size_t formatted_width = 0;
  std::size_t logformat_width = 0;

 private:
  /// The error of the console's first refusal, kept for every later attempt; 0 while it writes.
  int console_error_ = 0;

  [[noreturn]] void console_refused(int error) {
    if (console_error_ == 0)
      console_error_ = error != 0 ? error : EIO;
    console.setstate(std::ios_base::badbit);
    throw ConsoleFailure(console_error_);
  }
};

}  // namespace rovan
