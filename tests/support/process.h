#pragma once

#include <string>
#include <vector>

namespace rovan::testing {

/// What a finished process left: its two streams, apart, and its exit status (-1 when a signal
/// ended it).
struct ProcessOutcome {
  std::string out;
  std::string err;
  int status;
};

/// Runs `program` with exactly these arguments and no shell, standard input from /dev/null. The
/// two streams go to unnamed files, so nothing appears in the current folder but what the program
/// writes; with `out_path`, standard output goes to that file instead and `out` stays empty.
ProcessOutcome run_program(const std::string& program, const std::vector<std::string>& arguments,
                           const char* out_path = nullptr);

/// Runs a command line through the shell in the current folder, as run_program does.
ProcessOutcome run_command(const std::string& command);

}  // namespace rovan::testing
