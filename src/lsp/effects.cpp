/*
 * Builds the one-line effect text shown on hover and the word lists used for completion, all from
 * the instruction set's table. `statement_words`, `keywords` and `conditions` each walk a fixed
 * table and keep the first appearance of each word. `effect` upper-cases the mnemonic and tries
 * directives first. It then looks for a row matched by mnemonic plus the keyword in operand 1,
 * falling back to the row found by mnemonic alone. The operands as written then choose between
 * that row's two descriptions.
 */
#include "lsp/effects.h"

#include <algorithm>
#include <array>

#include "isa/instruction.h"
#include "isa/language.h"
#include "model/text.h"

namespace rovan::lsp {
namespace {

using isa::Form;
using isa::Operation;

/// The operands of a row's form as the hover writes them: the first form or the other one.
std::string_view operands(const isa::InstructionRow& row, bool other) {
  // The form fixes the operand text, and `other` picks its second variant: a register instead of a
  // constant, a port in brackets, or a leading flag test. Keyword forms write nothing here,
  // because `effect` appends the row's keyword itself.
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
  // This is reached only for a form value outside the named cases.
  return {};
}

}  // namespace

std::vector<std::string_view> statement_words() {
  std::vector<std::string_view> words;
  // One mnemonic can own several rows, one per keyword or form, so a repeat is skipped and the
  // order of first appearance is kept.
  for (const isa::InstructionRow& row : isa::kInstructionSet) {
    if (std::find(words.begin(), words.end(), row.mnemonic) == words.end())
      words.push_back(row.mnemonic);
  }
  // Directives are appended without a duplicate check.
  for (const std::string_view directive : isa::kDirectiveNames)
    words.push_back(directive);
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
  if (const auto directive = isa::directive_named(word))
    return word + " " + std::string(isa::kDirectiveEffects[static_cast<std::size_t>(*directive)]);
  // The keyword lookup comes first so that a mnemonic with several rows gets the one whose keyword
  // matches operand 1. Only when none matches is the row for the bare mnemonic taken.
  const isa::InstructionRow* row = isa::find_keyword(word, to_upper(operand1));
  if (row == nullptr)
    row = isa::find_mnemonic(word);
  if (row == nullptr)
    return {};
  // A flag test comes first, before a target where the form has one.
  const bool conditional = isa::condition_named(to_upper(operand1)).has_value() &&
                           (row->form == Form::condition || !operand2.empty());
  const bool other = (isa::has_register_form(row->form) && register_operand) ||
                     (isa::has_condition(row->form) && conditional);
  std::string text(row->mnemonic);
  text += operands(*row, other);
  if (!row->keyword.empty())
    text += " " + std::string(row->keyword);
  return text + " — " + std::string(other ? row->other_does : row->does) + "; " +
         std::to_string(row->cycles) + " cycles";
}

}  // namespace rovan::lsp
