#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "model/run.h"

namespace rovan {

/// "FILE:LINE:COLUMN: error: TEXT" without its line end, FILE being the report's own file or else
/// `source_name`; without COLUMN, or without LINE, where there is none.
std::string diagnostic_line(std::string_view source_name, const ReportFact& report);

/// Gives every report of a run a second time, one line each, as "FILE:LINE:COLUMN: error: TEXT"
/// (or without COLUMN, or without LINE, where there is none) for editors, make and CI: the same
/// `ReportFact` a language server is given, printed as it is made.
class Diagnostics final : public ErrorSink {
 public:
  explicit Diagnostics(std::ostream& out) : out_(out) {}

  void report(const Run& run, const ReportFact& report) override;

 private:
  std::ostream& out_;
};

}  // namespace rovan
