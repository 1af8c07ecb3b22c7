// Prints the instruction table of docs/language.md as Markdown, from kInstructionSet alone: each
// form of each row with its bit layout, what it does to the flags and the stack, and its cycles.
// The layout is found by encoding, not restated: a bit that changes with an operand field is that
// field's, every other bit is fixed, so a new row or a moved field shows up in the table at once.
// tools/docs/update writes the output between the markers of the page and CI checks it is current.
#include <cstdio>
#include <string>

#include "isa/instruction.h"

namespace {

using namespace rovan::isa;

/// The operands of one form as the source writes them.
struct FormText {
  std::string operands;
  bool register_form = false;
  bool conditional = false;
};

/// The 16 bits of a form, high bit first in groups of four: 0 or 1 where fixed, else the letter of
/// the operand field that owns the bit (x: sX, y: sY, k: constant, p: port, a: address, f: flag).
std::string layout(const InstructionRow& row, const FormText& form) {
  Instruction base{row.operation,     form.conditional ? Condition::z : Condition::always, 0, 0, 0,
                   form.register_form};
  const std::uint16_t fixed = encode_word(base);
  const char value_letter = row.form == Form::port ? 'p' : row.form == Form::target ? 'a' : 'k';
  std::string owner(16, ' ');
  const auto mark = [&](Instruction changed, char letter) {
    const unsigned differs = encode_word(changed) ^ fixed;
    for (unsigned bit = 0; bit < 16; ++bit)
      if ((differs >> bit & 1U) != 0)
        owner[15 - bit] = letter;
  };
  for (std::uint8_t v = 1; v != 0; v = static_cast<std::uint8_t>(v << 1)) {
    Instruction x = base, y = base, value = base;
    x.x = static_cast<std::uint8_t>(v & 0xF);
    y.y = static_cast<std::uint8_t>(v & 0xF);
    value.value = v;
    const bool uses_x =
        row.form == Form::register_operand || row.form == Form::port || row.form == Form::shift;
    if (uses_x && x.x != 0)
      mark(x, 'x');
    if (form.register_form && y.y != 0)
      mark(y, 'y');
    if (!form.register_form && (uses_x || row.form == Form::target) && row.form != Form::shift)
      mark(value, value_letter);
  }
  if (form.conditional)
    for (const Condition c : {Condition::nz, Condition::c, Condition::nc}) {
      Instruction flagged = base;
      flagged.condition = c;
      mark(flagged, 'f');
    }
  std::string text;
  for (unsigned i = 0; i < 16; ++i) {
    if (i != 0 && i % 4 == 0)
      text += ' ';
    text += owner[i] != ' ' ? owner[i] : ((fixed >> (15 - i) & 1U) != 0 ? '1' : '0');
  }
  return text;
}

const char* flags_text(Flags flags) {
  switch (flags) {
    case Flags::unchanged:
      return "unchanged";
    case Flags::logic:
      return "Z from the result, C ← 0";
    case Flags::arithmetic:
      return "Z from the result, C from the carry or borrow";
    case Flags::shift:
      return "Z from the result, C ← the bit shifted out";
    case Flags::restored:
      return "Z and C as the interrupt entry saved them";
  }
  return "";
}

const char* stack_text(Stack stack) {
  switch (stack) {
    case Stack::none:
      return "";
    case Stack::push:
      return "; pushes a return address";
    case Stack::pop:
      return "; pops a return address";
  }
  return "";
}

void print_form(const InstructionRow& row, const FormText& form, std::string_view does) {
  const std::string does_text(does);
  std::printf("| `%s%s%s` | `%s` | %s | %s%s | %u |\n", std::string(row.mnemonic).c_str(),
              form.operands.empty() ? "" : " ", form.operands.c_str(), layout(row, form).c_str(),
              does_text.c_str(), flags_text(row.flags), stack_text(row.stack),
              static_cast<unsigned>(row.cycles));
}

}  // namespace

int main() {
  std::printf("| Statement | Word (bit 15 … bit 0) | Does | Flags and stack | Cycles |\n");
  std::printf("|---|---|---|---|---:|\n");
  for (const InstructionRow& row : kInstructionSet) {
    switch (row.form) {
      case Form::register_operand:
        print_form(row, {"sX, kk"}, row.does);
        print_form(row, {"sX, sY", true}, row.other_does);
        break;
      case Form::port:
        print_form(row, {"sX, pp"}, row.does);
        print_form(row, {"sX, (sY)", true}, row.other_does);
        break;
      case Form::shift:
        print_form(row, {"sX"}, row.does);
        break;
      case Form::target:
        print_form(row, {"aa"}, row.does);
        print_form(row, {"flag, aa", false, true}, row.other_does);
        break;
      case Form::condition:
        print_form(row, {""}, row.does);
        print_form(row, {"flag", false, true}, row.other_does);
        break;
      case Form::keyword_choice:
      case Form::keyword:
        print_form(row, {std::string(row.keyword)}, row.does);
        break;
    }
  }
  // The codes of the flag tests: the bits marked f in the conditional JUMP's layout.
  std::printf("\n| flag | ff | the jump, call or return takes place when |\n|---|---|---|\n");
  const InstructionRow& jump = row_of(Operation::jump);
  const std::string jump_layout = layout(jump, {"flag, aa", false, true});
  const char* const holds[] = {"", "Z is 1", "Z is 0", "C is 1", "C is 0"};
  for (const Condition c : {Condition::z, Condition::nz, Condition::c, Condition::nc}) {
    const unsigned word = encode_word(Instruction{Operation::jump, c, 0, 0, 0, false});
    std::string code;
    unsigned bit = 16;
    for (const char letter : jump_layout) {
      if (letter == ' ')
        continue;
      --bit;
      if (letter == 'f')
        code += (word >> bit & 1U) != 0 ? '1' : '0';
    }
    std::printf("| `%s` | `%s` | %s |\n", std::string(condition_name(c)).c_str(), code.c_str(),
                holds[static_cast<unsigned>(c)]);
  }
  return 0;
}
