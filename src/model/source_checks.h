#pragma once

#include <span>
#include <string>
#include <string_view>

namespace rovan {

struct Run;

// The checks that passes 2 and 4 share. A failed check reports the source error through the run,
// its own lines followed by the caller's `advice`, and gives false.

/// Checks that a label or name holds only name characters.
bool is_valid_name(Run& run, std::string_view name, std::span<const std::string_view> advice = {});

/// Checks a two-digit address, in either case.
bool check_address(Run& run, std::string_view text, std::span<const std::string_view> advice);

/// Upper-cases the text in place, then checks it as a two-digit constant value.
bool check_constant_value(Run& run, std::string& text, std::span<const std::string_view> advice);

}  // namespace rovan
