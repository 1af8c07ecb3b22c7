#include "app/diagnostics.h"

namespace rovan {

void Diagnostics::report(const Run& run, const ReportFact& report) {
  out_ << (report.file.empty() ? run.source_name : report.file) << ':';
  if (report.line != 0) {
    out_ << report.line << ':';
    if (report.column != 0)
      out_ << report.column << ':';
  }
  out_ << " error: " << report.text << '\n';
  out_.flush();
}

}  // namespace rovan
