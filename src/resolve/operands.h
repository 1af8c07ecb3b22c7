// Resolution: pass 3 places every statement at its address and lists the labels
// (`resolve/addresses.h`); pass 4 turns every operand into its value, register or address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rovan {

struct Run;

/// Pass 4: resolves every operand of pass3.dat to its value, applies NAMEREG renamings and
/// writes pass4.dat; stops after the first line that drew a report.
void resolve_operands(Run& run);

/// The spelling a register name is looked up by when it is not found as written: for two
/// characters, the first lower case and the second upper ("S3" as "s3", "sa" as "sA").
std::optional<std::string> other_register_spelling(std::string_view name);

/// The register name a port operand "(sY)" holds, without the blanks around it; none for an
/// operand without the brackets.
std::optional<std::string> port_register(std::string_view port);

}  // namespace rovan
