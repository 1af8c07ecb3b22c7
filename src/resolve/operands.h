// Resolution: pass 3 places every statement at its address and lists the labels
// (`resolve/addresses.h`); pass 4 turns every operand into its value, register or address.
#pragma once

namespace rovan {

struct Run;

/// Pass 4: resolves every operand of pass3.dat to its value, applies NAMEREG renamings and
/// writes pass4.dat; stops after the first line that drew a report.
void resolve_operands(Run& run);

}  // namespace rovan
