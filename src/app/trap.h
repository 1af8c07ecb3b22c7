#pragma once

namespace rovan {

struct Run;

/// Ends a run on a fatal failure: prints what its number calls for and gives the exit status.
int trap(Run& run, int failure_number);

}  // namespace rovan
