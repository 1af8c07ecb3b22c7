/*
 * Turns a fatal failure number into the report a run prints before it stops. Each report opens
 * with a line from open_report. When the run has an error sink or collects facts, open_report also
 * hands that line on as a report without a position, with its 'ERROR - ' or 'EXECUTE FAILURE -
 * ROVAN ' prefix removed. Storage and limit failures print advice and stop without the closing
 * lines; a missing file or a bad name prints its own advice and then the common ending. Any other
 * number, and a missing file that print_missing_file declines, gets the unexpected-failure report.
 */
#include "app/trap.h"

#include <string>
#include <string_view>

#include "app/ending.h"
#include "model/failure.h"
#include "model/run.h"
#include "model/text.h"

namespace rovan {
namespace {

/// What every report needs to know of its failure.
struct Failed {
  int number;
  std::string_view file;
};

constexpr std::string_view kSourceErrorPrefix = "ERROR - ";
constexpr std::string_view kExecuteFailurePrefix = "EXECUTE FAILURE - ROVAN ";

/// Prints the line that opens a report, which an error sink is also told of.
void open_report(Run& run, const Failed& met, std::string_view line) {
  run.print(line);
  // Nothing listens for reports, so the printed line is all there is.
  if (run.error_sink == nullptr && run.facts == nullptr)
    return;
  std::string text;
  if (line.starts_with(kSourceErrorPrefix))
    text = line.substr(kSourceErrorPrefix.size());
  else if (line.starts_with(kExecuteFailurePrefix))
    text = line.substr(kExecuteFailurePrefix.size());
  else
    text = "unexpected failure " + std::to_string(met.number);
  // With line and column zero, diagnostic_line prints 'FILE: error: TEXT', FILE being the
  // failure's file or, when that is empty, the source name.
  run.hand_on({std::move(text), 0, 0, 0, std::string(met.file)});
}

void print_storage_advice(Run& run) {
  run.print("                  This is unlikely to reflect the memory capacity");
  run.print("                  of your machine, but more likely the limits of");
  run.print("                  this simple program.");
  run.print("                  Please try to reduce the size of your RVN file");
  run.print("                  by using shorter comments and labels.");
}

void print_unexpected_failure(Run& run, const Failed& met) {
  open_report(run, met, "err number = " + number_text(met.number));
  run.print("Unexpected Error!");
  run.print();
  run.print("    Your RVN file would be a useful test case,");
  run.print("    so please consider sending it and ROVAN version details to:- ");
  run.print();
  run.print("         The rovan maintainers");
  run.print("         Rovan Soft Core Tools");
  run.print();
  run.print("         email: rovan-maintainers@example.org");
  run.print();
}

/// The reports of a missing file, which name the file by the kind the run was opening.
bool print_missing_file(Run& run, const Failed& met) {
  // The kind of file being opened when the failure was thrown picks the message; run_in_order and
  // clean_up set it for their phases.
  switch (run.file_kind) {
    case FileKind::rvn:
      run.print();
      open_report(run, met,
                  "ERROR - Could not locate program file called '" + run.source_name + "'.");
      run.print("        Please check that the RVN file is avaialble to ROVAN.");
      run.print();
      return true;
    case FileKind::coe:
      run.print();
      open_report(run, met, "ERROR - Could not locate file called 'ROM_form.coe'.");
      run.print("        Please make this file avaialble to ROVAN.");
      run.print("        ROM_form.coe is used to define the header");
      run.print("        information for a Fabrikon cofficient file.");
      run.print();
      return true;
    case FileKind::vhd:
      run.print();
      open_report(run, met, "ERROR - Could not locate file called 'ROM_form.vhd'.");
      run.print("        Please make this file avaialble to ROVAN.");
      run.print("        ROM_form.vhd is used to define the program");
      run.print("        memory in VHDL. It can be used for sytnthesis");
      run.print("        and simulation.");
      run.print();
      return true;
    case FileKind::none:
    case FileKind::cleanup:
      // The clean-up passes over a missing file itself; a pass file that vanishes mid-run
      // cannot be skipped without losing the program, so it is an unexpected failure.
      return false;
  }
  return false;
}

}  // namespace

int trap(Run& run, int failure_number, std::string_view file) {
  const Failed met{failure_number, file};
  switch (failure_number) {
    // These three return without end_run, so no closing lines are printed and the status is a
    // failure whatever the error flag says.
    case kOutOfStringSpace:
      run.print();
      open_report(run, met, "EXECUTE FAILURE - ROVAN Out of string space.");
      print_storage_advice(run);
      return kExitFailure;
    case kOutOfMemory:
      run.print();
      open_report(run, met, "EXECUTE FAILURE - ROVAN Out of memory.");
      print_storage_advice(run);
      return kExitFailure;
    case kOutOfLimits:
      run.print();
      open_report(run, met, "EXECUTE FAILURE - ROVAN Operation out of limits.");
      run.print("                  You have encountered an unexpected problem.");
      return kExitFailure;
    case kFileNotFound:
      // When no missing-file report fits, break leads to the unexpected-failure report after the
      // switch.
      if (!print_missing_file(run, met))
        break;
      // Here end_run only prints the closing lines; its status could be success while the flag is
      // unset, so failure is returned instead.
      end_run(run);
      return kExitFailure;
    case kBadFileName:
      run.print();
      open_report(run, met, "ERROR - The input file specified was '" + run.source_name + "'.");
      run.print("        This name does not conform with the format supported.");
      run.print("        Please rename your file to have 8 characters only,");
      run.print("        followed by the '.rvn' extension.");
      end_run(run);
      return kExitFailure;
    default:
      break;
  }
  print_unexpected_failure(run, met);
  return kExitFailure;
}

}  // namespace rovan
