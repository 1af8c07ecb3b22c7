#pragma once

namespace rovan {

struct Run;

/// Pass 5: the display forms and widths to pass5.dat, then the reformatted source from it.
void write_formatted_source(Run& run);

}  // namespace rovan
