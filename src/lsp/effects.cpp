#include "lsp/effects.h"

#include <algorithm>
#include <array>

#include "isa/instruction.h"
#include "model/text.h"

namespace rovan::lsp {
namespace {

using isa::Form;
using isa::Operation;

/// What each operation does, in the order of the instruction set's rows: with a constant, port
/// or no flag test first, then with a register or a flag test where the row has that form.
struct Effect {
  std::string_view does;
  std::string_view other_does;
};

constexpr std::array<Effect, isa::kInstructionSet.size()> kEffects = {{
    {"sX ← kk; flags unchanged", "sX ← sY; flags unchanged"},
    {"sX ← sX and kk; sets Z, clears C", "sX ← sX and sY; sets Z, clears C"},
    {"sX ← sX or kk; sets Z, clears C", "sX ← sX or sY; sets Z, clears C"},
    {"sX ← sX xor kk; sets Z, clears C", "sX ← sX xor sY; sets Z, clears C"},
    {"sX ← sX + kk; sets C and Z", "sX ← sX + sY; sets C and Z"},
    {"sX ← sX + kk + C; sets C and Z", "sX ← sX + sY + C; sets C and Z"},
    {"sX ← sX − kk; sets C (borrow) and Z", "sX ← sX − sY; sets C (borrow) and Z"},
    {"sX ← sX − kk − C; sets C (borrow) and Z", "sX ← sX − sY − C; sets C (borrow) and Z"},
    {"sX ← sX shifted right, bit 7 ← 0; C ← old bit 0; sets Z", {}},
    {"sX ← sX shifted right, bit 7 ← 1; C ← old bit 0; sets Z", {}},
    {"sX ← sX shifted right, bit 7 kept; C ← old bit 0; sets Z", {}},
    {"sX ← sX shifted right, bit 7 ← C; C ← old bit 0; sets Z", {}},
    {"sX ← sX rotated right; C ← old bit 0; sets Z", {}},
    {"sX ← sX shifted left, bit 0 ← 0; C ← old bit 7; sets Z", {}},
    {"sX ← sX shifted left, bit 0 ← 1; C ← old bit 7; sets Z", {}},
    {"sX ← sX shifted left, bit 0 kept; C ← old bit 7; sets Z", {}},
    {"sX ← sX shifted left, bit 0 ← C; C ← old bit 7; sets Z", {}},
    {"sX ← sX rotated left; C ← old bit 7; sets Z", {}},
    {"sX ← port pp; flags unchanged", "sX ← port sY; flags unchanged"},
    {"port pp ← sX; flags unchanged", "port sY ← sX; flags unchanged"},
    {"PC ← aa; flags unchanged", "if c holds, PC ← aa; flags unchanged"},
    {"push PC + 1, PC ← aa; flags unchanged", "if c holds, push PC + 1, PC ← aa; flags unchanged"},
    {"PC ← pop; flags unchanged", "if c holds, PC ← pop; flags unchanged"},
    {"PC ← pop; Z and C as saved; interrupts enabled", {}},
    {"PC ← pop; Z and C as saved; interrupts stay disabled", {}},
    {"interrupts enabled; flags unchanged", {}},
    {"interrupts disabled; flags unchanged", {}},
}};

/// The operands of a row's form as the hover writes them: the first form or the other one.
std::string_view operands(const isa::InstructionRow& row, bool other) {
  switch (row.form) {
    case Form::register_operand:
      return other ? " sX, sY" : " sX, kk";
    case Form::port:
      return other ? " sX, (sY)" : " sX, pp";
    case Form::shift:
      return " sX";
    case Form::target:
      return other ? " c, aa" : " aa";
    case Form::condition:
      return other ? " c" : "";
    case Form::keyword_choice:
    case Form::keyword:
      return {};
  }
  return {};
}

struct Directive {
  std::string_view word;
  std::string_view text;
};

constexpr std::array kDirectives = {
    Directive{"ADDRESS", "ADDRESS aa — the next instruction goes to address aa"},
    Directive{"CONSTANT", "CONSTANT name, kk — name stands for kk throughout the program"},
    Directive{"NAMEREG", "NAMEREG sX, name — sX answers to name from here on, no longer to sX"},
};

constexpr std::string_view kCycles = "; 2 cycles";

}  // namespace

std::vector<std::string_view> statement_words() {
  std::vector<std::string_view> words;
  for (const isa::InstructionRow& row : isa::kInstructionSet) {
    if (std::find(words.begin(), words.end(), row.mnemonic) == words.end())
      words.push_back(row.mnemonic);
  }
  for (const Directive& directive : kDirectives)
    words.push_back(directive.word);
  return words;
}

std::vector<std::string_view> keywords() {
  std::vector<std::string_view> words;
  for (const isa::InstructionRow& row : isa::kInstructionSet) {
    if (!row.keyword.empty() && std::find(words.begin(), words.end(), row.keyword) == words.end())
      words.push_back(row.keyword);
  }
  return words;
}

std::vector<std::string_view> conditions() {
  std::vector<std::string_view> names;
  for (auto condition :
       {isa::Condition::z, isa::Condition::nz, isa::Condition::c, isa::Condition::nc})
    names.push_back(isa::condition_name(condition));
  return names;
}

std::string effect(std::string_view mnemonic, std::string_view operand1, std::string_view operand2,
                   bool register_operand) {
  const std::string word = to_upper(mnemonic);
  for (const Directive& directive : kDirectives) {
    if (directive.word == word)
      return std::string(directive.text);
  }
  const isa::InstructionRow* row = isa::find_keyword(word, to_upper(operand1));
  if (row == nullptr)
    row = isa::find_mnemonic(word);
  if (row == nullptr)
    return {};
  const Effect& effect = kEffects[static_cast<std::size_t>(row->operation)];
  // A flag test comes first, before a target where the form has one.
  const bool conditional = isa::condition_named(to_upper(operand1)).has_value() &&
                           (row->form == Form::condition || !operand2.empty());
  const bool other = (isa::has_register_form(row->form) && register_operand) ||
                     (isa::has_condition(row->form) && conditional);
  std::string text(row->mnemonic);
  text += operands(*row, other);
  if (!row->keyword.empty())
    text += " " + std::string(row->keyword);
  return text + " — " + std::string(other ? effect.other_does : effect.does) + std::string(kCycles);
}

}  // namespace rovan::lsp
