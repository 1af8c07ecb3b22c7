// Running programs in the ways only the Windows tests need.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace rovan::testing {

/// Runs `program` as run_program does, with a standard output that refuses every write: a pipe
/// whose reading end is already closed.
ProcessOutcome run_program_into_closed_pipe(const std::string& program,
                                            const std::vector<std::string>& arguments);

/// Starts `program` once for each list of arguments, all at once in the current folder, then
/// waits for every one.
std::vector<ProcessOutcome> run_programs_together(
    const std::string& program, const std::vector<std::vector<std::string>>& argument_lists);

}  // namespace rovan::testing
