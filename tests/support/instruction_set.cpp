/*
 * Builds the complete list of instructions that the instruction set table can express, then marks
 * which 16-bit words they encode to. every_instruction walks each row of kInstructionSet with a
 * fresh Instruction and, by the row's form, pushes one entry for every register, constant, port,
 * target address or flag test that form takes. producible_words feeds that list through
 * isa::encode_word and records each resulting word in a table indexed by the word itself.
 */
#include "support/instruction_set.h"

namespace rovan::testing {

std::vector<isa::Instruction> every_instruction() {
  using namespace isa;
  std::vector<Instruction> all;
  // The five flag tests that target and condition forms are expanded over, unconditional included.
  const Condition conditions[] = {Condition::always, Condition::z, Condition::nz, Condition::c,
                                  Condition::nc};
  for (const InstructionRow& row : kInstructionSet) {
    Instruction in;
    in.operation = row.operation;
    switch (row.form) {
      case Form::register_operand:
      case Form::port:
        // Per row this gives 16 × (256 + 16) = 4352 entries: every constant for each first
        // register, then every second register.
        for (unsigned x = 0; x < 16; ++x) {
          in.x = static_cast<std::uint8_t>(x);
          in.register_form = false;
          // y is cleared for the constant form and value is cleared for the register form, so an
          // operand field the form does not use is always zero and encodes the same way.
          in.y = 0;
          for (unsigned k = 0; k < 256; ++k) {
            in.value = static_cast<std::uint8_t>(k);
            all.push_back(in);
          }
          in.register_form = true;
          in.value = 0;
          for (unsigned y = 0; y < 16; ++y) {
            in.y = static_cast<std::uint8_t>(y);
            all.push_back(in);
          }
        }
        break;
      case Form::shift:
        // A shift row varies only its register; value, y and condition keep the defaults of the
        // fresh Instruction.
        for (unsigned x = 0; x < 16; ++x) {
          in.x = static_cast<std::uint8_t>(x);
          all.push_back(in);
        }
        break;
      case Form::target:
        for (const Condition condition : conditions) {
          in.condition = condition;
          // 5 conditions × 256 addresses gives 1280 entries per target row.
          for (unsigned a = 0; a < 256; ++a) {
            in.value = static_cast<std::uint8_t>(a);
            all.push_back(in);
          }
        }
        break;
      case Form::condition:
        for (const Condition condition : conditions) {
          in.condition = condition;
          all.push_back(in);
        }
        break;
      case Form::keyword_choice:
      case Form::keyword:
        all.push_back(in);
        break;
    }
  }
  return all;
}

std::vector<bool> producible_words() {
  // One slot per possible word, 0x0000 to 0xFFFF; a word reached by several instructions is simply
  // marked true again.
  std::vector<bool> producible(0x10000, false);
  for (const isa::Instruction& in : every_instruction())
    producible[isa::encode_word(in)] = true;
  return producible;
}

}  // namespace rovan::testing
