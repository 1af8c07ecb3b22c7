#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/scratch.h"

namespace rovan::testing {

struct Outcome {
  std::string out;
  std::string err;
  int status;
};

/// Runs a command line through the shell in the current directory.
inline Outcome run_command(const std::string& command) {
  const std::string err_file = "stderr.capture";
  FILE* pipe = ::popen((command + " 2>" + err_file + " </dev/null").c_str(), "r");
  EXPECT_NE(nullptr, pipe);
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, n);
  const int wait_status = ::pclose(pipe);
  std::string err = read_file(err_file);
  std::filesystem::remove(err_file);
  return {out, err, WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1};
}

inline Outcome run_dis(const std::string& arguments) {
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
