/*
 * Formats each report as one compiler-style line and flushes it at once; a zero line or column
 * counts as absent, and a column appears only after a line.
 */
#include "app/diagnostics.h"

namespace rovan {

std::string diagnostic_line(std::string_view source_name, const ReportFact& report) {
  std::string line(report.file.empty() ? source_name : std::string_view(report.file));
  line += ':';
  if (report.line != 0) {
    line += std::to_string(report.line) + ':';
    if (report.column != 0)
      line += std::to_string(report.column) + ':';
  }
  line += " error: " + report.text;
  return line;
}

void Diagnostics::report(const Run& run, const ReportFact& report) {
  out_ << diagnostic_line(run.source_name, report) << '\n';
  out_.flush();
}

}  // namespace rovan
