#pragma once

#include <ostream>
#include <string_view>

#include "model/run.h"

namespace rovan {

/// Gives every error of a run a second time, one line each, as "FILE:LINE:COLUMN: error: TEXT"
/// (or without COLUMN, or without LINE, where there is none) for editors, make and CI.
class Diagnostics final : public ErrorSink {
 public:
  explicit Diagnostics(std::ostream& out) : out_(out) {}

  void source_error(const Run& run, const SourceError& error) override;
  void failure(const Run& run, std::string_view file, std::string_view text) override;

 private:
  std::ostream& out_;
};

}  // namespace rovan
