#include "isa/instruction.h"

#include <array>

namespace rovan::isa {
namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

constexpr std::array<Operation, 8> kRegisterOperations = {
    Operation::load, Operation::and_,  Operation::or_, Operation::xor_,
    Operation::add,  Operation::addcy, Operation::sub, Operation::subcy,
};

/// The shift or rotate that each low nibble of a D-word selects; the six nibbles no mnemonic
/// produces stay `invalid`.
constexpr std::array<Operation, 16> kShiftOperations = {
    Operation::sla, Operation::invalid, Operation::rl,  Operation::invalid,
    Operation::slx, Operation::invalid, Operation::sl0, Operation::sl1,
    Operation::sra, Operation::invalid, Operation::srx, Operation::invalid,
    Operation::rr,  Operation::invalid, Operation::sr0, Operation::sr1,
};

constexpr std::array<Condition, 4> kConditions = {Condition::z, Condition::nz, Condition::c,
                                                  Condition::nc};

constexpr unsigned bits(std::uint16_t word, unsigned low, unsigned count) {
  return (word >> low) & ((1U << count) - 1);
}

Instruction make(Operation operation) {
  Instruction instruction;
  instruction.operation = operation;
  return instruction;
}

/// Words 8000 to 9FFF: JUMP, CALL, RETURN and the four fixed interrupt words.
Instruction decode_flow(std::uint16_t word) {
  const bool conditional = bits(word, 12, 1) != 0;
  const unsigned flag = bits(word, 10, 2);
  // Without a flag test the encoder writes 00 where the flag code would stand.
  if (!conditional && flag != 0)
    return {};
  Instruction instruction;
  instruction.condition = conditional ? kConditions[flag] : Condition::always;
  switch (bits(word, 8, 2)) {
    case 0b01:
      instruction.operation = Operation::jump;
      instruction.value = static_cast<std::uint8_t>(bits(word, 0, 8));
      return instruction;
    case 0b11:
      instruction.operation = Operation::call;
      instruction.value = static_cast<std::uint8_t>(bits(word, 0, 8));
      return instruction;
    case 0b10:
      return {};
    default:
      break;
  }
  if (bits(word, 0, 8) == 0x80) {
    instruction.operation = Operation::return_;
    return instruction;
  }
  if (conditional)
    return {};
  switch (word) {
    case 0x80F0:
      return make(Operation::returni_enable);
    case 0x80D0:
      return make(Operation::returni_disable);
    case 0x8030:
      return make(Operation::enable_interrupt);
    case 0x8010:
      return make(Operation::disable_interrupt);
    default:
      return {};
  }
}

/// INPUT (A, B) and OUTPUT (E, F); the odd nibble is the port register form.
Instruction decode_port(std::uint16_t word) {
  Instruction instruction;
  instruction.operation = bits(word, 14, 1) != 0 ? Operation::output : Operation::input;
  instruction.x = static_cast<std::uint8_t>(bits(word, 8, 4));
  if (bits(word, 12, 1) == 0) {
    instruction.value = static_cast<std::uint8_t>(bits(word, 0, 8));
    return instruction;
  }
  if (bits(word, 0, 4) != 0)
    return {};
  instruction.register_form = true;
  instruction.y = static_cast<std::uint8_t>(bits(word, 4, 4));
  return instruction;
}

std::string register_name(unsigned index) {
  return {'s', kHexDigits[index & 0xF]};
}

std::string_view mnemonic(Operation operation) {
  switch (operation) {
    case Operation::load:
      return "LOAD";
    case Operation::and_:
      return "AND";
    case Operation::or_:
      return "OR";
    case Operation::xor_:
      return "XOR";
    case Operation::add:
      return "ADD";
    case Operation::addcy:
      return "ADDCY";
    case Operation::sub:
      return "SUB";
    case Operation::subcy:
      return "SUBCY";
    case Operation::sr0:
      return "SR0";
    case Operation::sr1:
      return "SR1";
    case Operation::srx:
      return "SRX";
    case Operation::sra:
      return "SRA";
    case Operation::rr:
      return "RR";
    case Operation::sl0:
      return "SL0";
    case Operation::sl1:
      return "SL1";
    case Operation::slx:
      return "SLX";
    case Operation::sla:
      return "SLA";
    case Operation::rl:
      return "RL";
    case Operation::input:
      return "INPUT";
    case Operation::output:
      return "OUTPUT";
    case Operation::jump:
      return "JUMP";
    case Operation::call:
      return "CALL";
    case Operation::return_:
      return "RETURN";
    case Operation::returni_enable:
      return "RETURNI ENABLE";
    case Operation::returni_disable:
      return "RETURNI DISABLE";
    case Operation::enable_interrupt:
      return "ENABLE INTERRUPT";
    case Operation::disable_interrupt:
      return "DISABLE INTERRUPT";
    case Operation::invalid:
      break;
  }
  return {};
}

std::string_view flag_name(Condition condition) {
  switch (condition) {
    case Condition::z:
      return "Z";
    case Condition::nz:
      return "NZ";
    case Condition::c:
      return "C";
    case Condition::nc:
      return "NC";
    case Condition::always:
      break;
  }
  return {};
}

}  // namespace

std::string hex_byte(unsigned value) {
  return {kHexDigits[(value >> 4) & 0xF], kHexDigits[value & 0xF]};
}

std::string hex_word(unsigned value) {
  return hex_byte(value >> 8) + hex_byte(value);
}

Instruction decode_word(std::uint16_t word) {
  switch (bits(word, 12, 4)) {
    case 0x0:
    case 0x1:
    case 0x2:
    case 0x3:
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x7: {
      Instruction instruction = make(kRegisterOperations[bits(word, 12, 3)]);
      instruction.x = static_cast<std::uint8_t>(bits(word, 8, 4));
      instruction.value = static_cast<std::uint8_t>(bits(word, 0, 8));
      return instruction;
    }
    case 0x8:
    case 0x9:
      return decode_flow(word);
    case 0xA:
    case 0xB:
    case 0xE:
    case 0xF:
      return decode_port(word);
    case 0xC: {
      if (bits(word, 3, 1) != 0)
        return {};
      Instruction instruction = make(kRegisterOperations[bits(word, 0, 3)]);
      instruction.x = static_cast<std::uint8_t>(bits(word, 8, 4));
      instruction.y = static_cast<std::uint8_t>(bits(word, 4, 4));
      instruction.register_form = true;
      return instruction;
    }
    default: {  // 0xD
      const Operation operation = kShiftOperations[bits(word, 0, 4)];
      if (operation == Operation::invalid || bits(word, 4, 4) != 0)
        return {};
      Instruction instruction = make(operation);
      instruction.x = static_cast<std::uint8_t>(bits(word, 8, 4));
      return instruction;
    }
  }
}

std::string statement_text(const Instruction& instruction, std::string_view target) {
  const Operation operation = instruction.operation;
  std::string text(mnemonic(operation));
  if (operation == Operation::invalid || operation >= Operation::returni_enable)
    return text;
  const std::string_view flag = flag_name(instruction.condition);
  if (operation == Operation::return_) {
    if (!flag.empty())
      text.append(" ").append(flag);
    return text;
  }
  if (operation == Operation::jump || operation == Operation::call) {
    text += ' ';
    if (!flag.empty())
      text.append(flag).append(", ");
    text += target.empty() ? hex_byte(instruction.value) : std::string(target);
    return text;
  }
  text += ' ' + register_name(instruction.x);
  if (operation >= Operation::sr0 && operation <= Operation::rl)
    return text;
  text += ", ";
  if (!instruction.register_form)
    return text + hex_byte(instruction.value);
  if (operation == Operation::input || operation == Operation::output)
    return text + '(' + register_name(instruction.y) + ')';
  return text + register_name(instruction.y);
}

}  // namespace rovan::isa
