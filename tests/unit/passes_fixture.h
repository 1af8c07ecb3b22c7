// Shared by the tests of passes 2 to 4: running the first passes in-process and spelling out
// the records their pass files must hold.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "front/check.h"
#include "front/split.h"
#include "model/run.h"
#include "resolve/addresses.h"
#include "resolve/operands.h"
#include "support/scratch.h"

namespace rovan::testing {

/// Writes prog.rvn and runs passes 1 to `last_pass` on it, stopping where run control would.
inline void run_passes(Run& run, std::string_view source, int last_pass) {
  write_file("prog.rvn", source);
  run.source = std::make_unique<InputFile>("prog.rvn");
  split_source(run);
  void (*const checking_passes[])(Run&) = {check_statements, assign_addresses, resolve_operands};
  for (int pass = 2; pass <= last_pass; ++pass) {
    checking_passes[pass - 2](run);
    if (run.error_flag)
      return;
  }
}

/// A whole run on one source in a fresh directory, for the report texts.
inline Transcript assemble(const std::string& source) {
  ScratchDir scratch;
  write_file("prog.rvn", source);
  return run_rovan("prog");
}

/// The closing lines of a run stopped by a source error.
inline constexpr std::string_view kStoppedEnding =
    "\nPlease correct and try again.\n\nROVAN complete.\n\n";

}  // namespace rovan::testing
