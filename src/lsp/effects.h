// What each statement does, in one line, for the editor's hover.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rovan::lsp {

/// The mnemonics and directives a statement can begin with, in upper case.
const std::vector<std::string_view>& statement_words();
/// The flag tests of JUMP, CALL and RETURN.
const std::vector<std::string_view>& conditions();

/// The statement's form and effect, such as "ADD sX, kk — sX ← sX + kk; sets C and Z; 2
/// cycles"; empty for a word that is no mnemonic. `register_operand` chooses the form whose
/// second operand is a register; `conditional` the form with a flag test.
std::string effect(std::string_view mnemonic, bool register_operand, bool conditional);

}  // namespace rovan::lsp
