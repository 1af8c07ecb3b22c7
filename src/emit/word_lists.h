#pragma once

namespace rovan {

struct Run;

/// Pass 9: the memory image as 256 lines of four hexadecimal digits and as 256 decimal values.
void write_word_lists(Run& run);

}  // namespace rovan
