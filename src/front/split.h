#pragma once

#include <string_view>

#include "model/record.h"

namespace rovan {

struct Run;

/// Splits one non-empty source line into label, instruction, operands and comment.
/// Used by tests.
Record split_line(std::string_view line);

/// Pass 1: echoes every non-empty source line and writes one record per line to pass1.dat.
void split_source(Run& run);

}  // namespace rovan
