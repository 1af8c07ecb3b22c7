#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovan::isa {

/// What a word does; `invalid` for a word that no statement can produce. In the order of the
/// rows of kInstructionSet.
enum class Operation : std::uint8_t {
  load,
  and_,
  or_,
  xor_,
  add,
  addcy,
  sub,
  subcy,
  sr0,
  sr1,
  srx,
  sra,
  rr,
  sl0,
  sl1,
  slx,
  sla,
  rl,
  input,
  output,
  jump,
  call,
  return_,
  returni_enable,
  returni_disable,
  enable_interrupt,
  disable_interrupt,
  invalid,
};

/// The flag test of a conditional JUMP, CALL or RETURN; `always` when there is none. The others
/// stand in the order of their two-bit codes.
enum class Condition : std::uint8_t { always, z, nz, c, nc };

/// How a statement writes its operands, and so which fields its words carry.
enum class Form : std::uint8_t {
  register_operand,  ///< sX, kk or sX, sY
  port,              ///< sX, pp or sX, (sY)
  shift,             ///< sX
  target,            ///< aa or flag, aa
  condition,         ///< nothing or a flag
  keyword_choice,    ///< a keyword that chooses between the rows of one mnemonic
  keyword,           ///< the one keyword the mnemonic takes
};

/// Whether the second operand may also be a register, which gives a word of its own layout.
constexpr bool has_register_form(Form form) {
  return form == Form::register_operand || form == Form::port;
}

/// Whether a flag test may come first, which sets the condition bits of the word.
constexpr bool has_condition(Form form) {
  return form == Form::target || form == Form::condition;
}

/// One instruction of the machine. The operand fields stand in fixed places in every word that
/// carries them: sX in bits 11-8, sY in bits 7-4, kk, pp or aa in bits 7-0, and a flag test as
/// bit 12 set with its code in bits 11-10.
struct InstructionRow {
  Operation operation;
  std::string_view mnemonic;
  std::string_view keyword;  ///< the operand of the keyword forms, else empty
  Form form;
  std::uint16_t word;           ///< the fixed bits: of the kk, pp or aa form, or the only form
  std::uint16_t register_word;  ///< the fixed bits of the sY or (sY) form, where there is one
};

/// The instruction set: one row per operation, in the order of `Operation`.
inline constexpr std::array<InstructionRow, 27> kInstructionSet = {{
    {Operation::load, "LOAD", "", Form::register_operand, 0x0000, 0xC000},
    {Operation::and_, "AND", "", Form::register_operand, 0x1000, 0xC001},
    {Operation::or_, "OR", "", Form::register_operand, 0x2000, 0xC002},
    {Operation::xor_, "XOR", "", Form::register_operand, 0x3000, 0xC003},
    {Operation::add, "ADD", "", Form::register_operand, 0x4000, 0xC004},
    {Operation::addcy, "ADDCY", "", Form::register_operand, 0x5000, 0xC005},
    {Operation::sub, "SUB", "", Form::register_operand, 0x6000, 0xC006},
    {Operation::subcy, "SUBCY", "", Form::register_operand, 0x7000, 0xC007},
    {Operation::sr0, "SR0", "", Form::shift, 0xD00E, 0},
    {Operation::sr1, "SR1", "", Form::shift, 0xD00F, 0},
    {Operation::srx, "SRX", "", Form::shift, 0xD00A, 0},
    {Operation::sra, "SRA", "", Form::shift, 0xD008, 0},
    {Operation::rr, "RR", "", Form::shift, 0xD00C, 0},
    {Operation::sl0, "SL0", "", Form::shift, 0xD006, 0},
    {Operation::sl1, "SL1", "", Form::shift, 0xD007, 0},
    {Operation::slx, "SLX", "", Form::shift, 0xD004, 0},
    {Operation::sla, "SLA", "", Form::shift, 0xD000, 0},
    {Operation::rl, "RL", "", Form::shift, 0xD002, 0},
    {Operation::input, "INPUT", "", Form::port, 0xA000, 0xB000},
    {Operation::output, "OUTPUT", "", Form::port, 0xE000, 0xF000},
    {Operation::jump, "JUMP", "", Form::target, 0x8100, 0},
    {Operation::call, "CALL", "", Form::target, 0x8300, 0},
    {Operation::return_, "RETURN", "", Form::condition, 0x8080, 0},
    {Operation::returni_enable, "RETURNI", "ENABLE", Form::keyword_choice, 0x80F0, 0},
    {Operation::returni_disable, "RETURNI", "DISABLE", Form::keyword_choice, 0x80D0, 0},
    {Operation::enable_interrupt, "ENABLE", "INTERRUPT", Form::keyword, 0x8030, 0},
    {Operation::disable_interrupt, "DISABLE", "INTERRUPT", Form::keyword, 0x8010, 0},
}};

constexpr bool rows_follow_operations() {
  for (std::size_t i = 0; i < kInstructionSet.size(); ++i) {
    if (kInstructionSet[i].operation != static_cast<Operation>(i))
      return false;
  }
  return kInstructionSet.size() == static_cast<std::size_t>(Operation::invalid);
}
static_assert(rows_follow_operations(), "row i of kInstructionSet is operation i");

/// The row of an operation other than `invalid`.
constexpr const InstructionRow& row_of(Operation operation) {
  return kInstructionSet[static_cast<std::size_t>(operation)];
}

/// The first row written `mnemonic` (upper case, as the table has it), or null.
const InstructionRow* find_mnemonic(std::string_view mnemonic);
/// The row written `mnemonic` with the operand `keyword`, or null.
const InstructionRow* find_keyword(std::string_view mnemonic, std::string_view keyword);

/// The flag test written `name` ("Z", "NZ", "C", "NC"), if it is one.
std::optional<Condition> condition_named(std::string_view name);
/// How a flag test is written; empty for `always`.
std::string_view condition_name(Condition condition);

/// One decoded word. Only the members its operation uses are meaningful; the others are 0.
struct Instruction {
  Operation operation = Operation::invalid;
  Condition condition = Condition::always;
  std::uint8_t x = 0;          ///< register sX
  std::uint8_t y = 0;          ///< register sY, in the register and port-register forms
  std::uint8_t value = 0;      ///< constant kk, port pp or address aa
  bool register_form = false;  ///< second operand is sY or (sY) rather than kk or pp

  friend bool operator==(const Instruction&, const Instruction&) = default;
};

/// An address, register value, port or constant as two upper-case hexadecimal digits ("3A").
std::string hex_byte(unsigned value);
/// An instruction word as four upper-case hexadecimal digits ("8105").
std::string hex_word(unsigned value);

/// The word of an instruction; the members its row does not use are ignored. An invalid
/// instruction gives a word that decodes as invalid.
std::uint16_t encode_word(const Instruction& instruction);

/// The instruction a word holds: the inverse of encode_word.
Instruction decode_word(std::uint16_t word);

/// The statement as source text, in upper case with registers s0 to sF and two-digit upper-case
/// hex ("ADD s3, sB", "JUMP NZ, 0A"). A JUMP or CALL names its target `target` when that is not
/// empty. Empty text for an invalid instruction.
std::string statement_text(const Instruction& instruction, std::string_view target = {});

}  // namespace rovan::isa
