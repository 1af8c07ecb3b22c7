#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "model/run.h"

namespace rovan {

/// A listing line: the label right-aligned in `label_width` + 2 columns, the statement, and the
/// comment one blank after the column where the longest statement ends.
std::string aligned_columns(std::string_view label, std::size_t label_width,
                            std::string_view statement, std::size_t statement_width,
                            std::string_view comment);

/// Pass 5: the display forms and widths to pass5.dat, then the reformatted source from it.
void write_formatted_source(Run& run);

}  // namespace rovan
