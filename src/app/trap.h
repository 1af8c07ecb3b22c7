#pragma once

#include <string_view>

namespace rovan {

struct Run;

/// Ends a run on a fatal failure: prints what its number calls for and gives the exit status.
/// `file` is the file the failure met, empty when it met none.
int trap(Run& run, int failure_number, std::string_view file = {});

}  // namespace rovan
