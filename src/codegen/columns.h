#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rovan {

/// A line of the reformatted source and of the log: the label right-aligned in `label_width` + 2
/// columns, the statement, and the comment one blank after the column where the longest
/// statement ends.
std::string aligned_columns(std::string_view label, std::size_t label_width,
                            std::string_view statement, std::size_t statement_width,
                            std::string_view comment);

}  // namespace rovan
