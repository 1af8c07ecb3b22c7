// What each statement does, in one line, for the editor's hover; the words it can begin with,
// for completion. The forms come from the instruction set's table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rovan::lsp {

/// The mnemonics and directives a statement can begin with, in upper case.
std::vector<std::string_view> statement_words();
/// The keywords some mnemonics take as their operand (ENABLE, INTERRUPT, ...).
std::vector<std::string_view> keywords();
/// The flag tests of JUMP, CALL and RETURN.
std::vector<std::string_view> conditions();

/// The statement's form and effect, such as "ADD sX, kk — sX ← sX + kk; sets C and Z; 2
/// cycles"; empty for a word that is neither mnemonic nor directive. The operands as written
/// choose among the rows of one mnemonic (by its keyword) and between its forms (a flag test or
/// not); `register_operand` tells that the second operand named a register.
std::string effect(std::string_view mnemonic, std::string_view operand1, std::string_view operand2,
                   bool register_operand);

}  // namespace rovan::lsp
