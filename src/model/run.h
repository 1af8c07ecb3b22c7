#pragma once

#include <initializer_list>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "model/files.h"
#include "model/tables.h"
#include "model/version.h"

namespace rovan {

/// Which kind of file the run is opening or deleting; the trap words a missing file by it.
enum class FileKind { none, rvn, cleanup, coe, vhd };

/// Everything one run knows. Each pass takes it by reference; nothing else links the passes.
struct Run {
  explicit Run(std::ostream& out) : console(out) {}

  /// Prints one console line.
  void print(std::string_view line = {}) {
    // Straight to the stream's buffer: the echo of every source line is a large part of a run.
    std::streambuf& out = *console.rdbuf();
    out.sputn(line.data(), static_cast<std::streamsize>(line.size()));
    out.sputc('\n');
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
};

}  // namespace rovan
