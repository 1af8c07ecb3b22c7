// rovan, the assembler: start-up, file names, the folder locks, the clean-up of an earlier run's
// files, the nine passes in order, and the end of the run. Runs that share a folder take turns:
// `FolderLocks` locks the current and the output folder (by identity, in one order) around the
// clean-up and the passes; on POSIX each lock is the folder's own `flock` and then that of its
// `.rovan.lock`, on Windows a named mutex. An interruption removes the files being written
// (`platform/process.h`) and ends the process as the interruption would have. A fatal failure is
// a `Failure` thrown where it happens and ended here through the trap (`app/trap.h`) and
// `end_run` (`app/ending.h`); a console that refuses a line ends the run with one line on
// standard error.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "app/ending.h"
#include "model/facts.h"
#include "model/files.h"

namespace rovan {

struct Run;
class ErrorSink;

/// The program's arguments joined by single blanks; blanks inside and at the end are kept.
std::string argument_text(int argc, const char* const* argv);

/// One whole assembler run in the current directory, or on the files of another layer; leading
/// blanks of the argument text do not count. Returns the exit status. `error_sink`, when given,
/// is told of every error reported.
int run_assembler(std::string_view argument_text, std::ostream& console,
                  ErrorSink* error_sink = nullptr, FileLayer& files = disk_files());

/// The same run in a Run prepared by the caller (its file layer, sink and last pass), which
/// holds the run's tables and progress afterwards.
int run_assembler(Run& run, std::string_view argument_text);

/// Passes 1 to 6 run on `text` in memory (no file written, no folder locked, nothing printed),
/// and what they found: the reports, and each statement's line, fields, address, word and
/// decoded instruction (the last three once pass 6 has run). A debugger maps addresses to lines
/// by it.
RunFacts assemble_in_memory(std::string_view text);

/// Tells on standard error that the console refused its output: the error of the write that was
/// refused where the console kept it, `error` otherwise. The console itself cannot carry this.
void report_console_failure(std::ostream& console, int error);

/// Forms the source name, the base name and the six output names from the argument text.
/// Used by tests.
void name_files(Run& run, std::string_view argument_text);

}  // namespace rovan
