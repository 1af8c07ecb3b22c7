/*
 * Drives one assembler run. run_in_order prints the banner, turns the argument text into file
 * names, opens the source, takes the folder locks when the file layer is shared, deletes stale
 * outputs and runs the passes through assemble. A pass that sets the error flag ends the run right
 * after it through end_run, and passes_done records how far the run got. Failures thrown along the
 * way become trap calls, while a console that refuses output escapes to run_assembler, which
 * reports it on standard error. assemble_in_memory takes the same path over memory files.
 */
#include "app/run_control.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

#include "app/folder_lock.h"
#include "app/process.h"
#include "app/trap.h"
#include "codegen/assembly_log.h"
#include "codegen/formatted_source.h"
#include "emit/templates.h"
#include "emit/word_lists.h"
#include "front/check.h"
#include "front/split.h"
#include "model/failure.h"
#include "model/memory_files.h"
#include "model/run.h"
#include "model/text.h"
#include "platform/platform.h"
#include "resolve/addresses.h"
#include "resolve/operands.h"

namespace rovan {
namespace {

constexpr std::string_view kSourceExtension = ".rvn";

void print_banner(Run& run) {
  run.print("ROVAN  v" + std::string(kVersion) +
            ".      The rovan team (Soft Core Tools Unit) 2026");
  run.print();
  run.print("The assembler for ROVAN Sequentor");
  run.print();
}

void print_usage(Run& run) {
  run.print("  Program usage....");
  run.print();
  run.print("  rovan <filename>[.rvn]");
  run.print();
  run.print("    where");
  run.print();
  run.print("      <filename> should be 8 alpha-numerical characters or less.");
  run.print("      [.rvn] file extention is optional on command line but must");
  run.print("      be used to specify the file type.");
}

/// Deletes what an earlier run left; a file that is not there is simply passed over.
void clean_up(Run& run) {
  // Marks the clean-up phase, so a file-not-found failure raised here is reported by the trap as
  // unexpected rather than as a missing file of a known kind.
  run.file_kind = FileKind::cleanup;
  const std::string stale_files[] = {
      "pass1.dat",    "pass2.dat",  "pass3.dat",  "pass4.dat",  "pass5.dat",
      "constant.txt", "labels.txt", run.log_name, run.coe_name, run.fmt_name,
      run.hex_name,   run.dec_name, run.vhd_name,
  };
  for (const std::string& name : stale_files)
    run.files.remove(name);
}

/// The passes in their order; a checking pass that found an error ends the run after it.
int assemble(Run& run) {
  split_source(run);
  run.passes_done = 1;
  check_statements(run);
  if (run.error_flag)
    return end_run(run);
  run.passes_done = 2;
  assign_addresses(run);
  if (run.error_flag)
    return end_run(run);
  run.passes_done = 3;
  resolve_operands(run);
  if (run.error_flag)
    return end_run(run);
  run.passes_done = 4;
  write_formatted_source(run);
  run.passes_done = 5;
  write_assembly_log(run);
  run.passes_done = 6;
  // assemble_in_memory clears this flag, so such a run ends here after pass 6 with nothing
  // written.
  if (!run.writes_memory_files)
    return end_run(run);
  write_coefficient_file(run);
  write_vhdl_file(run);
  write_word_lists(run);
  // The three file writers count as passes 7 to 9, so passes_done jumps from 6 to 9 once all of
  // them have run.
  run.passes_done = 9;
  run.print();
  run.print("ROVAN successful.");
  return end_run(run);
}

/// Everything from the banner to the ending; a fatal failure ends it in the trap.
int run_in_order(Run& run, std::string_view argument_text) {
  print_banner(run);
  // For an all-blank text, find_first_not_of gives npos; min turns that into the whole size,
  // leaving the text empty so that the usage is printed.
  argument_text.remove_prefix(std::min(argument_text.find_first_not_of(' '), argument_text.size()));
  // ConsoleFailure is not caught here, so a refused console line skips the trap, which would print
  // again, and reaches run_assembler.
  try {
    if (argument_text.empty()) {
      print_usage(run);
      // The usage still gets the closing lines, but end_run's status is dropped: with no error
      // flag it would be success, and a run without a source must fail.
      end_run(run);
      return kExitFailure;
    }
    name_files(run, argument_text);
    run.file_kind = FileKind::rvn;
    run.source = std::make_unique<InputFile>(run.source_name, run.files);
    // Held until the last file of the run is closed: runs that share a folder take turns.
    std::optional<FolderLocks> locks;
    if (run.files.shared()) {
      locks.emplace(output_folder(run.base_name));
      // Never on unlocked: another run could be writing the same files.
      if (locks->refused()) {
        end_run(run);
        return kExitFailure;
      }
    }
    clean_up(run);
    return assemble(run);
  } catch (const Failure& failure) {
    return trap(run, failure.number(), failure.file());
  } catch (const std::length_error&) {
    return trap(run, kOutOfStringSpace);
  } catch (const std::bad_alloc&) {
    return trap(run, kOutOfMemory);
  }
}

}  // namespace

void report_console_failure(std::ostream& console, int error) {
  if (const auto* output = dynamic_cast<const StandardOutputBuffer*>(console.rdbuf());
      output != nullptr && output->error() != 0)
    error = output->error();
  platform::write_standard_error("rovan: standard output: " + platform::error_text(error) + "\n");
}

std::string argument_text(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1)
      text.push_back(' ');
    text.append(argv[i]);
  }
  return text;
}

void name_files(Run& run, std::string_view argument_text) {
  run.source_name = to_lower(argument_text);
  // Example: 'prog' becomes 'prog.rvn', and 'prog.rvn' stays as it is; either way the base is
  // 'prog', from which the six output names are built.
  if (!run.source_name.ends_with(kSourceExtension))
    run.source_name.append(kSourceExtension);
  run.base_name = run.source_name.substr(0, run.source_name.size() - kSourceExtension.size());
  run.log_name = run.base_name + ".log";
  run.coe_name = run.base_name + ".coe";
  run.vhd_name = run.base_name + ".vhd";
  run.fmt_name = run.base_name + ".fmt";
  run.hex_name = run.base_name + ".hex";
  run.dec_name = run.base_name + ".dec";
}

int run_assembler(std::string_view argument_text, std::ostream& console, ErrorSink* error_sink,
                  FileLayer& files) {
  Run run(console, files);
  run.error_sink = error_sink;
  return run_assembler(run, argument_text);
}

RunFacts assemble_in_memory(std::string_view text) {
  constexpr std::string_view kName = "source.rvn";
  MemoryFiles files;
  files.put(std::string(kName), std::string(text));
  // Each pass file goes once the next pass has read it; the last is deleted by the run itself.
  files.drop_files_once_read({std::string(kName), pass_file_name(PassFile::pass5)});
  UnreadConsole console;
  RunFacts facts;
  Run run(console, files);
  // With facts set, open_report in the trap also hands each fatal failure on as a report, so the
  // caller sees those failures too.
  run.facts = &facts;
  run.writes_memory_files = false;
  // The name without its four-character '.rvn' is passed, so name_files adds the extension back
  // and the run opens 'source.rvn' as put above.
  run_assembler(run, kName.substr(0, kName.size() - 4));
  return facts;
}

int run_assembler(Run& run, std::string_view argument_text) {
  std::ostream& console = run.console;
  try {
    // Flushed inside the try, so a ConsoleFailure raised while flushing is caught below like one
    // raised during the run.
    const int status = run_in_order(run, argument_text);
    run.flush_console();
    return status;
  } catch (const ConsoleFailure& failure) {
    report_console_failure(console, failure.error());
    return kExitFailure;
  }
}

}  // namespace rovan
