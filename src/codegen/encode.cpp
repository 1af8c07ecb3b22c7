#include "codegen/encode.h"

#include <span>

#include "model/failure.h"
#include "model/text.h"

namespace rovan {
namespace {

struct Code {
  std::string_view name;
  std::string_view bits;
};

constexpr Code kOperationCodes[] = {
    {"LOAD", "000"}, {"AND", "001"},   {"OR", "010"},  {"XOR", "011"},
    {"ADD", "100"},  {"ADDCY", "101"}, {"SUB", "110"}, {"SUBCY", "111"},
};

constexpr Code kShiftCodes[] = {
    {"SR0", "1110"}, {"SR1", "1111"}, {"SRX", "1010"}, {"SRA", "1000"}, {"RR", "1100"},
    {"SL0", "0110"}, {"SL1", "0111"}, {"SLX", "0100"}, {"SLA", "0000"}, {"RL", "0010"},
};

constexpr Code kFlagCodes[] = {{"Z", "00"}, {"NZ", "01"}, {"C", "10"}, {"NC", "11"}};

/// The earlier passes never hand on such a value, so the record was damaged on its way here:
/// an unexpected failure is better than a wrong word in the program memory.
[[noreturn]] void reject() {
  throw Failure(kOutOfLimits);
}

std::string_view code_of(std::span<const Code> codes, std::string_view name) {
  for (const Code& code : codes) {
    if (code.name == name)
      return code.bits;
  }
  return {};
}

bool is_digit(char c) {
  return digit_value(c) >= 0;
}

/// The 4 bits of a register value "sX".
std::string register_bits(std::string_view value) {
  if (value.size() != 2 || value[0] != 's' || !is_digit(value[1]))
    reject();
  return hex_to_binary(value.substr(1));
}

/// The 4 bits of a port register value "(sY)".
std::string port_register_bits(std::string_view value) {
  if (value.size() != 4 || !value.starts_with("(s") || !is_digit(value[2]) || value[3] != ')')
    reject();
  return hex_to_binary(value.substr(2, 1));
}

/// The 8 bits of an address, a constant or a port number.
std::string byte_bits(std::string_view value) {
  if (value.size() != 2 || !is_digit(value[0]) || !is_digit(value[1]))
    reject();
  return hex_to_binary(value);
}

std::string_view flag_bits(std::string_view flag) {
  const std::string_view bits = code_of(kFlagCodes, flag);
  if (bits.empty())
    reject();
  return bits;
}

/// No flag gives "000"; a flag gives "1" and its code.
std::string condition_bits(std::string_view flag) {
  if (flag.empty())
    return "000";
  return "1" + std::string(flag_bits(flag));
}

std::string encode_jump_or_call(std::string_view instruction, std::string_view op1_value,
                                std::string_view op2_value) {
  const bool conditional = !op2_value.empty();
  std::string word = "100" + condition_bits(conditional ? op1_value : std::string_view());
  word += instruction == "JUMP" ? "01" : "11";
  word += byte_bits(conditional ? op2_value : op1_value);
  return word;
}

std::string encode_register(std::string_view operation, std::string_view op1_value,
                            std::string_view op2_value) {
  const std::string x = register_bits(op1_value);
  if (op2_value.starts_with('s'))
    return "1100" + x + register_bits(op2_value) + "0" + std::string(operation);
  return "0" + std::string(operation) + x + byte_bits(op2_value);
}

std::string encode_port(std::string_view instruction, std::string_view op1_value,
                        std::string_view op2_value) {
  std::string word = instruction == "INPUT" ? "101" : "111";
  const std::string x = register_bits(op1_value);
  if (op2_value.starts_with('('))
    return word + "1" + x + port_register_bits(op2_value) + "0000";
  return word + "0" + x + byte_bits(op2_value);
}

}  // namespace

std::string encode_instruction(std::string_view instruction, std::string_view operand1,
                               std::string_view op1_value, std::string_view op2_value) {
  if (instruction.empty() || instruction == "ADDRESS" || instruction == "CONSTANT" ||
      instruction == "NAMEREG")
    return {};
  if (instruction == "JUMP" || instruction == "CALL")
    return encode_jump_or_call(instruction, op1_value, op2_value);
  if (instruction == "RETURN")
    return "100" + condition_bits(op1_value) + "0010000000";
  if (const std::string_view operation = code_of(kOperationCodes, instruction); !operation.empty())
    return encode_register(operation, op1_value, op2_value);
  if (instruction == "INPUT" || instruction == "OUTPUT")
    return encode_port(instruction, op1_value, op2_value);
  if (const std::string_view shift = code_of(kShiftCodes, instruction); !shift.empty())
    return "1101" + register_bits(op1_value) + "0000" + std::string(shift);
  if (instruction == "RETURNI")
    return operand1 == "ENABLE" ? "1000000011110000" : "1000000011010000";
  if (instruction == "ENABLE")
    return "1000000000110000";
  if (instruction == "DISABLE")
    return "1000000000010000";
  reject();
}

}  // namespace rovan
