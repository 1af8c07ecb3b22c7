#include "codegen/encode.h"

#include <optional>

#include "isa/language.h"
#include "isa/text.h"
#include "model/failure.h"
#include "model/text.h"

namespace rovan {
namespace {

/// The earlier passes never hand on such a value, so the record was damaged on its way here:
/// an unexpected failure is better than a wrong word in the program memory.
[[noreturn]] void reject() {
  throw Failure(kOutOfLimits);
}

/// An upper-case hexadecimal digit's value, or -1.
int digit_value(char c) {
  return isa::hex_digit_value(c, isa::HexLetters::upper_case);
}

/// The register of a value "sX".
std::uint8_t register_number(std::string_view value) {
  if (value.size() != 2 || value[0] != 's' || digit_value(value[1]) < 0)
    reject();
  return static_cast<std::uint8_t>(digit_value(value[1]));
}

/// The register of a port register value "(sY)".
std::uint8_t port_register_number(std::string_view value) {
  if (value.size() != 4 || !value.starts_with('(') || value[3] != ')')
    reject();
  return register_number(value.substr(1, 2));
}

/// An address, a constant or a port number: two upper-case hexadecimal digits.
std::uint8_t byte_value(std::string_view value) {
  const std::optional<std::uint64_t> byte =
      value.size() == 2 ? isa::parse_hex(value, isa::HexLetters::upper_case) : std::nullopt;
  if (!byte)
    reject();
  return static_cast<std::uint8_t>(*byte);
}

isa::Condition condition_of(std::string_view flag) {
  if (flag.empty())
    return isa::Condition::always;
  const std::optional<isa::Condition> condition = isa::condition_named(flag);
  if (!condition)
    reject();
  return *condition;
}

}  // namespace

std::optional<isa::Instruction> instruction_of(std::string_view instruction,
                                               std::string_view operand1,
                                               std::string_view op1_value,
                                               std::string_view op2_value) {
  if (instruction.empty() || isa::directive_named(instruction))
    return std::nullopt;
  const isa::InstructionRow* row = isa::find_mnemonic(instruction);
  if (row == nullptr)
    reject();
  isa::Instruction result;
  result.operation = row->operation;
  switch (row->form) {
    case isa::Form::register_operand:
    case isa::Form::port: {
      result.x = register_number(op1_value);
      const char register_mark = row->form == isa::Form::port ? '(' : 's';
      result.register_form = op2_value.starts_with(register_mark);
      if (!result.register_form)
        result.value = byte_value(op2_value);
      else if (row->form == isa::Form::port)
        result.y = port_register_number(op2_value);
      else
        result.y = register_number(op2_value);
      break;
    }
    case isa::Form::shift:
      result.x = register_number(op1_value);
      break;
    case isa::Form::target: {
      const bool conditional = !op2_value.empty();
      result.condition = condition_of(conditional ? op1_value : std::string_view());
      result.value = byte_value(conditional ? op2_value : op1_value);
      break;
    }
    case isa::Form::condition:
      result.condition = condition_of(op1_value);
      break;
    case isa::Form::keyword_choice:
    case isa::Form::keyword:
      // The operand text, not its value: the keyword is the operand itself.
      row = isa::find_keyword(instruction, operand1);
      if (row == nullptr)
        reject();
      result.operation = row->operation;
      break;
  }
  return result;
}

}  // namespace rovan
