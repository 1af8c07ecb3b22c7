#pragma once

#include <span>
#include <string>
#include <string_view>

#include "model/source_line.h"

namespace rovan {

struct Run;

// The checks that passes 2 and 4 share. A failed check reports the source error through the run,
// its own lines followed by the caller's `advice`, as concerning the statement's `field`, and
// gives false.

/// Checks that a label or name holds only name characters.
bool is_valid_name(Run& run, std::string_view name, Field field,
                   std::span<const std::string_view> advice = {});

/// Checks a two-digit address, in either case.
bool check_address(Run& run, std::string_view text, Field field,
                   std::span<const std::string_view> advice);

/// Upper-cases the text in place, then checks it as a two-digit constant value.
bool check_constant_value(Run& run, std::string& text, Field field,
                          std::span<const std::string_view> advice);

}  // namespace rovan
