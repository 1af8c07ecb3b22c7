#pragma once

namespace rovan {

struct Run;

/// Pass 3: gives every line of pass2.dat its address, fills the label table, writes pass3.dat and
/// labels.txt; stops after the first line that drew a report.
void assign_addresses(Run& run);

}  // namespace rovan
