/*
 * Runs the two built tools through the shell for the disassembler tests. assemble first copies
 * each shipped template into the current directory, only where no file of that name is there yet,
 * then requires a successful run.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/scratch.h"

namespace rovan::testing {

using Outcome = ProcessOutcome;

inline Outcome run_dis(const std::string& arguments) {
  // Only the executable path is quoted; the arguments reach the shell as they are, so redirections
  // in them, such as >&-, take effect.
  return run_command(std::string("'") + ROVAN_DIS_EXE + "' " + arguments);
}

/// Assembles NAME.rvn in the current directory with the shipped templates; the run must succeed.
inline void assemble(const std::string& name) {
  for (const char* tmpl : {"ROM_form.coe", "ROM_form.vhd"}) {
    if (!std::filesystem::exists(tmpl))
      std::filesystem::copy_file(std::filesystem::path(ROVAN_EXAMPLES_DIR) / tmpl, tmpl);
  }
  const Outcome outcome = run_command(std::string("'") + ROVAN_EXE + "' " + name);
  ASSERT_EQ(0, outcome.status) << outcome.out;
  ASSERT_NE(std::string::npos, outcome.out.find("ROVAN successful.")) << outcome.out;
}

}  // namespace rovan::testing
