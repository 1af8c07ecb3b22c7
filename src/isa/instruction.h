// The instruction set as one table, `kInstructionSet`: per row its mnemonic, operand form, the
// fixed bits of each layout, what it does to the flags and the call stack, its cycles and the
// effect the editor shows. Encoding, decoding and statement text derive from it, and compile-time
// checks prove that the rows follow `Operation`, no two layouts share a word and every row says
// what it does. The rest of the machine and the language stand beside it: `isa/machine.h`,
// `isa/language.h`, `isa/limits.h`, `isa/text.h`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "isa/machine.h"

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

/// What an instruction does to the flags Z and C.
enum class Flags : std::uint8_t {
  unchanged,
  logic,       ///< Z from the result, C cleared
  arithmetic,  ///< C from the carry or borrow, Z from the result
  shift,       ///< C from the bit shifted out, Z from the result
  restored,    ///< Z and C as the interrupt entry saved them
};

/// What an instruction does to the call stack, and so how it can fault: a push on a full stack,
/// a pop from an empty one.
enum class Stack : std::uint8_t { none, push, pop };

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
  Flags flags;
  Stack stack;
  std::uint8_t cycles;
  /// What it does, in one line for the editor: with a constant, a port or no flag test; and,
  /// where the row has one, with a register or a flag test. Each ends with what it does to the
  /// flags.
  std::string_view does;
  std::string_view other_does;
};

/// The instruction set: one row per operation, in the order of `Operation`.
inline constexpr std::array<InstructionRow, 27> kInstructionSet = {{
    {Operation::load, "LOAD", "", Form::register_operand, 0x0000, 0xC000, Flags::unchanged,
     Stack::none, kCyclesPerInstruction, "sX ← kk; flags unchanged", "sX ← sY; flags unchanged"},
    {Operation::and_, "AND", "", Form::register_operand, 0x1000, 0xC001, Flags::logic, Stack::none,
     kCyclesPerInstruction, "sX ← sX and kk; sets Z, clears C", "sX ← sX and sY; sets Z, clears C"},
    {Operation::or_, "OR", "", Form::register_operand, 0x2000, 0xC002, Flags::logic, Stack::none,
     kCyclesPerInstruction, "sX ← sX or kk; sets Z, clears C", "sX ← sX or sY; sets Z, clears C"},
    {Operation::xor_, "XOR", "", Form::register_operand, 0x3000, 0xC003, Flags::logic, Stack::none,
     kCyclesPerInstruction, "sX ← sX xor kk; sets Z, clears C", "sX ← sX xor sY; sets Z, clears C"},
    {Operation::add, "ADD", "", Form::register_operand, 0x4000, 0xC004, Flags::arithmetic,
     Stack::none, kCyclesPerInstruction, "sX ← sX + kk; sets C and Z",
     "sX ← sX + sY; sets C and Z"},
    {Operation::addcy, "ADDCY", "", Form::register_operand, 0x5000, 0xC005, Flags::arithmetic,
     Stack::none, kCyclesPerInstruction, "sX ← sX + kk + C; sets C and Z",
     "sX ← sX + sY + C; sets C and Z"},
    {Operation::sub, "SUB", "", Form::register_operand, 0x6000, 0xC006, Flags::arithmetic,
     Stack::none, kCyclesPerInstruction, "sX ← sX − kk; sets C (borrow) and Z",
     "sX ← sX − sY; sets C (borrow) and Z"},
    {Operation::subcy, "SUBCY", "", Form::register_operand, 0x7000, 0xC007, Flags::arithmetic,
     Stack::none, kCyclesPerInstruction, "sX ← sX − kk − C; sets C (borrow) and Z",
     "sX ← sX − sY − C; sets C (borrow) and Z"},
    {Operation::sr0,
     "SR0",
     "",
     Form::shift,
     0xD00E,
     0,
     Flags::shift,
     Stack::none,
     kCyclesPerInstruction,
     "sX ← sX shifted right, bit 7 ← 0; C ← old bit 0; sets Z",
     {}},
    {Operation::sr1,
     "SR1",
     "",
     Form::shift,
     0xD00F,
     0,
     Flags::shift,
     Stack::none,
     kCyclesPerInstruction,
     "sX ← sX shifted right, bit 7 ← 1; C ← old bit 0; sets Z",
     {}},
    {Operation::srx,
     "SRX",
     "",
     Form::shift,
     0xD00A,
     0,
     Flags::shift,
     Stack::none,
     kCyclesPerInstruction,
     "sX ← sX shifted right, bit 7 kept; C ← old bit 0; sets Z",
     {}},
    {Operation::sra,
     "SRA",
     "",
     Form::shift,
     0xD008,
     0,
     Flags::shift,
     Stack::none,
     kCyclesPerInstruction,
     "sX ← sX shifted right, bit 7 ← C; C ← old bit 0; sets Z",
     {}},
    {Operation::rr,
     "RR",
     "",
     Form::shift,
     0xD00C,
     0,
     Flags::shift,
     Stack::none,
     kCyclesPerInstruction,
     "sX ← sX rotated right; C ← old bit 0; sets Z",
     {}},
    {Operation::sl0,
     "SL0",
     "",
     Form::shift,
     0xD006,
     0,
     Flags::shift,
     Stack::none,
     kCyclesPerInstruction,
     "sX ← sX shifted left, bit 0 ← 0; C ← old bit 7; sets Z",
     {}},
    {Operation::sl1,
     "SL1",
     "",
     Form::shift,
     0xD007,
     0,
     Flags::shift,
     Stack::none,
     kCyclesPerInstruction,
     "sX ← sX shifted left, bit 0 ← 1; C ← old bit 7; sets Z",
     {}},
    {Operation::slx,
     "SLX",
     "",
     Form::shift,
     0xD004,
     0,
     Flags::shift,
     Stack::none,
     kCyclesPerInstruction,
     "sX ← sX shifted left, bit 0 kept; C ← old bit 7; sets Z",
     {}},
    {Operation::sla,
     "SLA",
     "",
     Form::shift,
     0xD000,
     0,
     Flags::shift,
     Stack::none,
     kCyclesPerInstruction,
     "sX ← sX shifted left, bit 0 ← C; C ← old bit 7; sets Z",
     {}},
    {Operation::rl,
     "RL",
     "",
     Form::shift,
     0xD002,
     0,
     Flags::shift,
     Stack::none,
     kCyclesPerInstruction,
     "sX ← sX rotated left; C ← old bit 7; sets Z",
     {}},
    {Operation::input, "INPUT", "", Form::port, 0xA000, 0xB000, Flags::unchanged, Stack::none,
     kCyclesPerInstruction, "sX ← port pp; flags unchanged", "sX ← port sY; flags unchanged"},
    {Operation::output, "OUTPUT", "", Form::port, 0xE000, 0xF000, Flags::unchanged, Stack::none,
     kCyclesPerInstruction, "port pp ← sX; flags unchanged", "port sY ← sX; flags unchanged"},
    {Operation::jump, "JUMP", "", Form::target, 0x8100, 0, Flags::unchanged, Stack::none,
     kCyclesPerInstruction, "PC ← aa; flags unchanged", "if c holds, PC ← aa; flags unchanged"},
    {Operation::call, "CALL", "", Form::target, 0x8300, 0, Flags::unchanged, Stack::push,
     kCyclesPerInstruction, "push PC + 1, PC ← aa; flags unchanged",
     "if c holds, push PC + 1, PC ← aa; flags unchanged"},
    {Operation::return_, "RETURN", "", Form::condition, 0x8080, 0, Flags::unchanged, Stack::pop,
     kCyclesPerInstruction, "PC ← pop; flags unchanged", "if c holds, PC ← pop; flags unchanged"},
    {Operation::returni_enable,
     "RETURNI",
     "ENABLE",
     Form::keyword_choice,
     0x80F0,
     0,
     Flags::restored,
     Stack::pop,
     kCyclesPerInstruction,
     "PC ← pop; Z and C as saved; interrupts enabled",
     {}},
    {Operation::returni_disable,
     "RETURNI",
     "DISABLE",
     Form::keyword_choice,
     0x80D0,
     0,
     Flags::restored,
     Stack::pop,
     kCyclesPerInstruction,
     "PC ← pop; Z and C as saved; interrupts stay disabled",
     {}},
    {Operation::enable_interrupt,
     "ENABLE",
     "INTERRUPT",
     Form::keyword,
     0x8030,
     0,
     Flags::unchanged,
     Stack::none,
     kCyclesPerInstruction,
     "interrupts enabled; flags unchanged",
     {}},
    {Operation::disable_interrupt,
     "DISABLE",
     "INTERRUPT",
     Form::keyword,
     0x8010,
     0,
     Flags::unchanged,
     Stack::none,
     kCyclesPerInstruction,
     "interrupts disabled; flags unchanged",
     {}},
}};

constexpr bool rows_follow_operations() {
  for (std::size_t i = 0; i < kInstructionSet.size(); ++i) {
    if (kInstructionSet[i].operation != static_cast<Operation>(i))
      return false;
  }
  return kInstructionSet.size() == static_cast<std::size_t>(Operation::invalid);
}
static_assert(rows_follow_operations(), "row i of kInstructionSet is operation i");

/// Every row says what it does in each of its forms, and only in those.
constexpr bool rows_say_what_they_do() {
  for (const InstructionRow& row : kInstructionSet) {
    const bool two_forms = has_register_form(row.form) || has_condition(row.form);
    if (row.does.empty() || row.other_does.empty() == two_forms)
      return false;
  }
  return true;
}
static_assert(rows_say_what_they_do(), "a row of kInstructionSet lacks its effect");

/// Whether the word's value field is an address the program goes to: the words that make a
/// disassembly name a target.
constexpr bool names_target(Operation operation) {
  return operation != Operation::invalid &&
         kInstructionSet[static_cast<std::size_t>(operation)].form == Form::target;
}

/// What the operation does to the call stack; nothing for `invalid`.
constexpr Stack stack_use(Operation operation) {
  return operation == Operation::invalid
             ? Stack::none
             : kInstructionSet[static_cast<std::size_t>(operation)].stack;
}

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
