/*
 * Translates between instructions and 16-bit words through one table of layouts built at compile
 * time from kInstructionSet. Each row gives a plain layout and, where its form allows, a register
 * layout and a conditional one. A layout is a set of fixed bits plus operand fields. encode_word
 * ORs the operands into the fixed bits, and decode_word takes the first layout whose fixed bits
 * match and pulls the fields back out. Static checks prove that no word fits two layouts and that
 * the invalid-instruction word fits none, and statement_text writes a decoded instruction back as
 * source text.
 */
#include "isa/instruction.h"

namespace rovan::isa {
namespace {

// Indexed by a nibble, so hex_byte always gives upper-case digits.
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

/// The flag tests in the order of their codes, which is the order of `Condition` after `always`.
constexpr std::string_view kConditionNames[] = {"Z", "NZ", "C", "NC"};

// Field positions: X in bits 8-11, Y in bits 4-7, the value in bits 0-7 and the flag test in bits
// 10-11; kConditional marks the conditional layout.
constexpr unsigned kXShift = 8;
constexpr unsigned kYShift = 4;
constexpr unsigned kFlagShift = 10;
constexpr std::uint16_t kConditional = 0x1000;

/// The operand fields a word of one layout carries.
enum Field : unsigned { kX = 1, kY = 2, kValue = 4, kFlag = 8 };

// For example, kX | kValue gives 0x0F00 | 0x00FF = 0x0FFF, which leaves a fixed_mask of 0xF000.
constexpr std::uint16_t field_bits(unsigned fields) {
  unsigned bits = 0;
  if ((fields & kX) != 0)
    bits |= 0xFU << kXShift;
  if ((fields & kY) != 0)
    bits |= 0xFU << kYShift;
  if ((fields & kValue) != 0)
    bits |= 0xFFU;
  if ((fields & kFlag) != 0)
    bits |= 0x3U << kFlagShift;
  return static_cast<std::uint16_t>(bits);
}

/// One of the words a row can give: its fixed bits and the fields around them.
struct Encoding {
  Operation operation = Operation::invalid;
  bool register_form = false;
  bool conditional = false;
  std::uint16_t fixed = 0;
  unsigned fields = 0;
  std::uint16_t fixed_mask = 0;  ///< the bits outside the fields
};

// Register and port rows take their register_word in the register form, with X and Y fields in
// place of X and an 8-bit value; every other form keeps row.word.
constexpr Encoding encoding_of(const InstructionRow& row, bool register_form, bool conditional) {
  Encoding e{row.operation, register_form, conditional, row.word, 0, 0};
  switch (row.form) {
    case Form::register_operand:
    case Form::port:
      e.fixed = register_form ? row.register_word : row.word;
      e.fields = register_form ? kX | kY : kX | kValue;
      break;
    case Form::shift:
      e.fields = kX;
      break;
    case Form::target:
      e.fields = kValue;
      break;
    case Form::condition:
    case Form::keyword_choice:
    case Form::keyword:
      break;
  }
  // The conditional layout adds the 0x1000 bit to the fixed bits and the two flag bits to the
  // fields.
  if (conditional) {
    e.fixed = static_cast<std::uint16_t>(e.fixed | kConditional);
    e.fields |= kFlag;
  }
  e.fixed_mask = static_cast<std::uint16_t>(~field_bits(e.fields));
  return e;
}

// Sizes the table exactly: one layout per row, plus one for each optional form it allows, matching
// the loop that fills it.
constexpr std::size_t encoding_count() {
  std::size_t count = 0;
  for (const InstructionRow& row : kInstructionSet)
    count += 1 + (has_register_form(row.form) ? 1 : 0) + (has_condition(row.form) ? 1 : 0);
  return count;
}

/// Every layout of every row: the plain one, the register form, the conditional form.
constexpr auto kEncodings = [] {
  std::array<Encoding, encoding_count()> encodings{};
  std::size_t n = 0;
  for (const InstructionRow& row : kInstructionSet) {
    encodings[n++] = encoding_of(row, false, false);
    if (has_register_form(row.form))
      encodings[n++] = encoding_of(row, true, false);
    if (has_condition(row.form))
      encodings[n++] = encoding_of(row, false, true);
  }
  return encodings;
}();

/// Decoding takes the first layout a word fits, so no word may fit two, and a row's fixed bits
/// must leave its fields clear.
constexpr bool layouts_are_distinct() {
  for (std::size_t i = 0; i < kEncodings.size(); ++i) {
    const Encoding& a = kEncodings[i];
    // A fixed bit set inside a field could never match, because decoding masks the fields out
    // before it compares.
    if ((a.fixed & ~a.fixed_mask) != 0)
      return false;
    for (std::size_t j = i + 1; j < kEncodings.size(); ++j) {
      const Encoding& b = kEncodings[j];
      // Some word fits both layouts exactly when their fixed bits agree on every bit that both
      // layouts treat as fixed.
      if (((a.fixed ^ b.fixed) & a.fixed_mask & b.fixed_mask) == 0)
        return false;
    }
  }
  return true;
}
static_assert(layouts_are_distinct(), "two rows of kInstructionSet share a word");

/// What encode_word gives for an invalid instruction.
constexpr std::uint16_t kNoInstructionWord = 0xFFFF;

// Checked at compile time, so decode_word finds no layout for 0xFFFF and returns a default
// Instruction.
constexpr bool no_layout_fits(std::uint16_t word) {
  for (const Encoding& e : kEncodings) {
    if ((word & e.fixed_mask) == e.fixed)
      return false;
  }
  return true;
}
static_assert(no_layout_fits(kNoInstructionWord));

std::string register_text(unsigned index) {
  return std::string(register_name(index));
}

}  // namespace

std::string_view condition_name(Condition condition) {
  if (condition == Condition::always)
    return {};
  // Maps codes 1 to 4 to indices 0 to 3, and the & 3 keeps any other value inside the array.
  return kConditionNames[(static_cast<unsigned>(condition) - 1) & 3];
}

const InstructionRow* find_mnemonic(std::string_view mnemonic) {
  for (const InstructionRow& row : kInstructionSet) {
    if (row.mnemonic == mnemonic)
      return &row;
  }
  return nullptr;
}

const InstructionRow* find_keyword(std::string_view mnemonic, std::string_view keyword) {
  for (const InstructionRow& row : kInstructionSet) {
    if (row.mnemonic == mnemonic && !row.keyword.empty() && row.keyword == keyword)
      return &row;
  }
  return nullptr;
}

// Gives code + 1 so that Z, at index 0, maps back to the value that condition_name reads as index
// 0.
std::optional<Condition> condition_named(std::string_view name) {
  for (unsigned code = 0; code < std::size(kConditionNames); ++code) {
    if (kConditionNames[code] == name)
      return static_cast<Condition>(code + 1);
  }
  return std::nullopt;
}

// Only the low eight bits show: hex_byte(0x1A3) gives "A3".
std::string hex_byte(unsigned value) {
  return {kHexDigits[(value >> 4) & 0xF], kHexDigits[value & 0xF]};
}

// Likewise only the low 16 bits show: 0x12AB gives "12" + "AB".
std::string hex_word(unsigned value) {
  return hex_byte(value >> 8) + hex_byte(value);
}

std::uint16_t encode_word(const Instruction& instruction) {
  // Operations at or past invalid get 0xFFFF, which the static check proves no layout decodes.
  if (instruction.operation >= Operation::invalid)
    return kNoInstructionWord;
  const InstructionRow& row = row_of(instruction.operation);
  // A register form or condition that the row's form does not allow is ignored, and the plain
  // layout is used instead.
  const Encoding e =
      encoding_of(row, instruction.register_form && has_register_form(row.form),
                  instruction.condition != Condition::always && has_condition(row.form));
  unsigned word = e.fixed;
  if ((e.fields & kX) != 0)
    word |= (instruction.x & 0xFU) << kXShift;
  if ((e.fields & kY) != 0)
    word |= (instruction.y & 0xFU) << kYShift;
  if ((e.fields & kValue) != 0)
    word |= instruction.value;
  // Stored as condition - 1: NZ, which condition_named gives as 2, yields (2 - 1) & 3 = 1, so bit
  // 0x0400 on top of the fixed 0x1000.
  if ((e.fields & kFlag) != 0)
    word |= ((static_cast<unsigned>(instruction.condition) - 1) & 3) << kFlagShift;
  return static_cast<std::uint16_t>(word);
}

Instruction decode_word(std::uint16_t word) {
  // Since no word fits two layouts, the first match is the only one, and the table's order does
  // not change the result.
  for (const Encoding& e : kEncodings) {
    if ((word & e.fixed_mask) != e.fixed)
      continue;
    Instruction instruction;
    instruction.operation = e.operation;
    instruction.register_form = e.register_form;
    if ((e.fields & kX) != 0)
      instruction.x = static_cast<std::uint8_t>((word >> kXShift) & 0xF);
    if ((e.fields & kY) != 0)
      instruction.y = static_cast<std::uint8_t>((word >> kYShift) & 0xF);
    if ((e.fields & kValue) != 0)
      instruction.value = static_cast<std::uint8_t>(word & 0xFF);
    if ((e.fields & kFlag) != 0)
      instruction.condition = static_cast<Condition>(((word >> kFlagShift) & 3) + 1);
    return instruction;
  }
  // A word that no layout fits decodes to a default Instruction.
  return {};
}

std::string statement_text(const Instruction& instruction, std::string_view target) {
  // An invalid operation gives the empty text.
  if (instruction.operation >= Operation::invalid)
    return {};
  const InstructionRow& row = row_of(instruction.operation);
  std::string text(row.mnemonic);
  const std::string_view flag = condition_name(instruction.condition);
  switch (row.form) {
    case Form::register_operand:
      return text + ' ' + register_text(instruction.x) + ", " +
             (instruction.register_form ? register_text(instruction.y)
                                        : hex_byte(instruction.value));
    case Form::port:
      // A port's register form shows Y in parentheses, and its immediate form shows the value's
      // two hexadecimal digits.
      return text + ' ' + register_text(instruction.x) + ", " +
             (instruction.register_form ? '(' + register_text(instruction.y) + ')'
                                        : hex_byte(instruction.value));
    case Form::shift:
      return text + ' ' + register_text(instruction.x);
    case Form::target:
      text += ' ';
      if (!flag.empty())
        text.append(flag).append(", ");
      // A non-empty target, such as a label name, replaces the address's hexadecimal digits, and a
      // flag test goes before it, followed by a comma.
      return text + (target.empty() ? hex_byte(instruction.value) : std::string(target));
    case Form::condition:
      if (!flag.empty())
        text.append(" ").append(flag);
      return text;
    case Form::keyword_choice:
    case Form::keyword:
      break;
  }
  // Only the keyword forms reach here, since every other case returns: the mnemonic followed by
  // the row's keyword.
  return text.append(" ").append(row.keyword);
}

}  // namespace rovan::isa
