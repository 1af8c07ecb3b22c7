#pragma once

namespace rovan {

struct Run;

/// Pass 6: encodes every record of pass5.dat, writes the log and fills the memory image.
void write_assembly_log(Run& run);

}  // namespace rovan
