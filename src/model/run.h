// The assembler's run: everything the passes share, and nothing else links them. Every file goes
// through the run's `FileLayer` (the disk, or `MemoryFiles` for a run on text in memory). Source
// errors are never exceptions: a pass reports through `Run::report_error`, the one way out of
// every report, which marks the error flag and hands a `ReportFact` (text, line, column, length)
// to the run's `ErrorSink` (`--diagnostics`) and its `RunFacts` (the language server), the same
// value to both; the pass ends its loop and run control ends the run after that pass.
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
#include "model/facts.h"
#include "model/failure.h"
#include "model/files.h"
#include "model/source_line.h"
#include "model/tables.h"

namespace rovan {

/// Which kind of file the run is opening or deleting; the trap words a missing file by it.
enum class FileKind { none, rvn, cleanup, coe, vhd };

struct Run;

/// A console whose lines no one reads, for a run in memory (the language server's, a
/// debugger's): a large text echoes several lines for each of its own, and they need not be kept.
class UnreadConsole final : public std::ostream {
 public:
  UnreadConsole() : std::ostream(&buffer_) {}

 private:
  struct Buffer final : std::streambuf {
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  };
  Buffer buffer_;
};

/// Told of the errors a run reports as it reports them, so that they can be given a second time
/// in another form.
class ErrorSink {
 public:
  /// A report just printed. A source error's text is its ERROR line without "ERROR - " and the
  /// lines that continue it, joined by single blanks, never an empty text after a colon; its
  /// line is 0 when the source could not be read again, and its column counts a tab as one byte.
  /// A fatal failure's text is the first line of its report without "ERROR - " or "EXECUTE
  /// FAILURE - ROVAN " in front, or "unexpected failure" and the number where the console gives
  /// only the number.
  virtual void report(const Run& run, const ReportFact& report) = 0;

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
  /// `field` is the field of the statement it concerns; its sentence is its first
  /// `sentence_lines` lines, and the next one too when the first ends with an empty value.
  void report_error(Field field, std::span<const std::string_view> lines,
                    std::size_t sentence_lines = 1) {
    print();
    for (std::string_view line : lines)
      print(line);
    mark_source_error();
    if (error_sink != nullptr || facts != nullptr)
      tell_error_sink(field, lines, sentence_lines);
  }
  void report_error(Field field, std::initializer_list<std::string_view> lines,
                    std::size_t sentence_lines = 1) {
    report_error(field, std::span(lines.begin(), lines.size()), sentence_lines);
  }
  /// Marks a source error: the pass stops after the statement, and the run after the pass.
  void mark_source_error() { error_flag = true; }
  /// Hands a report just printed to the error sink and into the facts, where the run has them.
  void hand_on(ReportFact report);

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
  /// When set, filled with the reports and statements as the passes find them.
  RunFacts* facts = nullptr;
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

  void tell_error_sink(Field field, std::span<const std::string_view> lines,
                       std::size_t sentence_lines);

  [[noreturn]] void console_refused(int error) {
    if (console_error_ == 0)
      console_error_ = error != 0 ? error : EIO;
    console.setstate(std::ios_base::badbit);
    throw ConsoleFailure(console_error_);
  }
};

}  // namespace rovan
