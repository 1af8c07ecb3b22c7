// The memory image to the files a design flow takes in: passes 7 and 8 pour it into the two
// templates, pass 9 writes the word lists (`emit/word_lists.h`).
#pragma once

namespace rovan {

struct Run;

/// Pass 7: copies "ROM_form.coe" with the base name filled in, then the 256 words in 16 lines.
void write_coefficient_file(Run& run);

/// Pass 8: copies "ROM_form.vhd" after its begin marker, pouring one memory block per line.
void write_vhdl_file(Run& run);

}  // namespace rovan
