#pragma once

#include <cerrno>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <span>
#include <streambuf>
#include <string>
#include <string_view>

#include "isa/version.h"
#include "model/failure.h"
#include "model/files.h"
#include "model/tables.h"

namespace rovan {

/// Which kind of file the run is opening or deleting; the trap words a missing file by it.
enum class FileKind { none, rvn, cleanup, coe, vhd };

struct Run;

/// Told of the errors a run reports, so that they can be given a second time in another form.
class ErrorSink {
 public:
  /// One line of a source-error report, just printed.
  virtual void source_error_line(const Run& run, std::string_view line) = 0;
  /// The first line of a fatal failure's report, just printed; `file` is the file the failure
  /// met, empty when it met none.
  virtual void failure_line(const Run& run, int failure_number, std::string_view file,
                            std::string_view line) = 0;

 protected:
  ~ErrorSink() = default;
};

/// Everything one run knows. Each pass takes it by reference; nothing else links the passes.
struct Run {
  explicit Run(std::ostream& out, FileLayer& file_layer = disk_files())
      : console(out), files(file_layer) {}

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

  /// Prints a source-error report, an empty line and then its lines (the first begins
  /// "ERROR - ", the rest advise), and marks the source error. Every report passes here.
  void report_error(std::span<const std::string_view> lines) {
    print();
    for (std::string_view line : lines) {
      print(line);
      if (error_sink != nullptr)
        error_sink->source_error_line(*this, line);
    }
    mark_source_error();
  }
  void report_error(std::initializer_list<std::string_view> lines) {
    report_error(std::span(lines.begin(), lines.size()));
  }
  /// Marks a source error: the pass stops after the statement, and the run after the pass.
  void mark_source_error() { error_flag = true; }

  std::ostream& console;
  /// Where every file of the run is read, written and deleted.
  FileLayer& files;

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
  /// The place, counted from 1, of the record a checking pass is on in its pass file; the
  /// pass files keep one record per non-empty source line, in order, so it names the line.
  std::size_t record_ordinal = 0;
  /// Also told of every error when set.
  ErrorSink* error_sink = nullptr;
  /// False for a run that stops after the log (pass 6), needing neither templates nor memory
  /// outputs, as the language server's runs do.
  bool writes_memory_files = true;
  /// The passes finished without a source error, 0 to 6, and 9 after the memory outputs.
  int passes_done = 0;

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
