#pragma once

#include <cstddef>
#include <ostream>
#include <string_view>

#include "model/files.h"
#include "model/run.h"

namespace rovan {

/// Gives every error of a run a second time, as "FILE:LINE: error: TEXT" lines that editors,
/// make and CI recognise. Only a line that opens a report is given: advice lines are for people.
class Diagnostics final : public ErrorSink {
 public:
  explicit Diagnostics(std::ostream& out) : out_(out) {}

  void source_error_line(const Run& run, std::string_view line) override;
  void failure_line(const Run& run, int failure_number, std::string_view file,
                    std::string_view line) override;

 private:
  std::ostream& out_;
  /// One statement can draw several reports; its source is read once for all of them.
  std::size_t known_ordinal_ = 0;
  std::size_t known_line_ = 0;
};

/// The line, counted from 1 as an editor counts (CR LF, a lone CR and a lone LF each end one),
/// that holds the record with the given ordinal among those pass 1 makes of the source; 0 when
/// the source makes fewer records.
std::size_t source_line_of_record(InputFile& source, std::size_t ordinal);

}  // namespace rovan
