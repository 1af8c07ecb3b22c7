#pragma once

namespace rovan {

struct Run;

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitSourceErrors = 1;
inline constexpr int kExitFailure = 2;

/// The common ending: prints the closing lines and gives the exit status that the flag calls for.
int end_run(Run& run);

}  // namespace rovan
