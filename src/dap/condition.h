// The debugger's expression language, for breakpoint conditions, log points, the debug console
// and hovers. Operands: s0 to sF, the program's NAMEREG and CONSTANT names, Z, C, IE, `in PP`
// (the value port PP gives next), `out PP` (the last value written to port PP), `cycle`;
// numbers as the source writes them, two hexadecimal digits, except beside `cycle`, where they
// are decimal; operators == != < <= > >= and or not, and parentheses. An expression is compiled
// once into a short program for a stack of fixed size, so that asking it at a breakpoint in a
// hot loop costs no allocation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dap/firmware.h"
#include "sim/machine.h"

namespace rovan::dap {

/// Why an expression, hit condition or log message cannot be used, for the user.
struct ExpressionError {
  std::string message;
};

/// How a value is shown: a byte as two hexadecimal digits, a flag or a truth as 0 or 1, a cycle
/// in decimal.
enum class Shown : std::uint8_t { byte, truth, cycle };

class Expression {
 public:
  /// The deepest the evaluation stack goes; deeper expressions are refused.
  static constexpr std::size_t kDepth = 32;

  /// Compiles `text`, its NAMEREG names read as they stand at `line` (from 0) of the firmware.
  /// Throws ExpressionError.
  static Expression compile(std::string_view text, const Firmware& firmware, std::size_t line);

  std::uint64_t value(const sim::Machine& machine) const;
  bool holds(const sim::Machine& machine) const { return value(machine) != 0; }
  /// The value as the debugger shows it.
  std::string show(const sim::Machine& machine) const;
  Shown shown() const { return shown_; }

  enum class Code : std::uint8_t {
    number,
    reg,
    z,
    c,
    ie,
    in,
    out,
    cycle,
    not_,
    eq,
    ne,
    lt,
    le,
    gt,
    ge,
    and_,
    or_,
  };
  struct Op {
    Code code = Code::number;
    std::uint64_t operand = 0;
  };

 private:
  std::vector<Op> code_;
  Shown shown_ = Shown::byte;
};

/// A breakpoint's hit condition: `N` (from the Nth hit on), `== N`, `!= N`, `< N`, `<= N`,
/// `> N`, `>= N` or `% N` (every Nth hit), N in decimal.
class HitCondition {
 public:
  /// Throws ExpressionError.
  static HitCondition parse(std::string_view text);
  bool holds(std::uint64_t hits) const;

 private:
  enum class Test : std::uint8_t { eq, ne, lt, le, gt, ge, every };
  Test test_ = Test::ge;
  std::uint64_t count_ = 0;
};

/// A log point's message: text with expressions in braces, "s0 is {s0}"; `{{` and `}}` stand
/// for the braces themselves.
class LogMessage {
 public:
  /// Throws ExpressionError.
  static LogMessage parse(std::string_view text, const Firmware& firmware, std::size_t line);
  std::string text(const sim::Machine& machine) const;

 private:
  /// Literal text, then an expression, in turn; the last part has none.
  struct Part {
    std::string literal;
    std::vector<Expression> expression;  // none or one
  };
  std::vector<Part> parts_;
};

}  // namespace rovan::dap
