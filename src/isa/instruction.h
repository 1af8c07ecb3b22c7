#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rovan::isa {

/// What a word does; `invalid` for a word that no statement can produce.
enum class Operation : std::uint8_t {
  // Register instructions, in the order of their operation codes 0 to 7.
  load,
  and_,
  or_,
  xor_,
  add,
  addcy,
  sub,
  subcy,
  // Shift and rotate instructions.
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
  // Port instructions.
  input,
  output,
  // Program flow.
  jump,
  call,
  return_,
  // Interrupts.
  returni_enable,
  returni_disable,
  enable_interrupt,
  disable_interrupt,
  invalid,
};

/// The flag test of a conditional JUMP, CALL or RETURN; `always` when there is none.
enum class Condition : std::uint8_t { always, z, nz, c, nc };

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

/// The instruction a word holds: the inverse of the encoder's layouts.
Instruction decode_word(std::uint16_t word);

/// The statement as source text, in upper case with registers s0 to sF and two-digit upper-case
/// hex ("ADD s3, sB", "JUMP NZ, 0A"). A JUMP or CALL names its target `target` when that is not
/// empty. Empty text for an invalid instruction.
std::string statement_text(const Instruction& instruction, std::string_view target = {});

}  // namespace rovan::isa
