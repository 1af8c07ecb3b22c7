// Code generation: pass 5 lays out the formatted source (`codegen/formatted_source.h`), pass 6
// encodes each statement by `isa::encode_word` into the memory image and writes the log. The
// image holds numbers; a word becomes text only where a file shows it.
#pragma once

namespace rovan {

struct Run;

/// Pass 6: encodes every record of pass5.dat, writes the log and fills the memory image.
void write_assembly_log(Run& run);

}  // namespace rovan
