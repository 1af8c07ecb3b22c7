/*
 * Compiles the debugger's expressions in three stages and runs them. tokens_of splits the text
 * into words and symbols; Parser builds a Node tree by recursive descent, or binding loosest, then
 * and, then not, then at most one comparison between two operands; lay_out writes the tree in
 * postfix as Ops and measures the stack it needs. Expression::value runs those Ops over a fixed
 * array, pushing operands and folding comparisons and logic into 0 or 1. HitCondition reads a test
 * prefix and a decimal count, and LogMessage splits a message into literal text and braced
 * expressions, each compiled through Expression::compile.
 */
#include "dap/condition.h"

#include <memory>
#include <optional>

#include "isa/text.h"

namespace rovan::dap {

namespace {

using Code = Expression::Code;
using Op = Expression::Op;

/// The longest expression taken: far beyond anything typed, short enough to parse at once.
constexpr std::size_t kLongest = 4096;

// A token keeps the 0-based column where it starts, which errors print as column at + 1; a single
// end token follows the last real one.
struct Token {
  enum class Kind : std::uint8_t { word, symbol, end };
  Kind kind = Kind::end;
  std::string text;
  std::size_t at = 0;
};

// ASCII letters, digits and underscore, so "s0", "cycle" and "1F" are each one word token; numbers
// and names are told apart only later, by the parser and settle.
bool word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::vector<Token> tokens_of(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // Blanks separate tokens and are not kept.
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    if (word_char(c)) {
      std::size_t end = i;
      while (end < text.size() && word_char(text[end]))
        ++end;
      tokens.push_back({Token::Kind::word, std::string(text.substr(i, end - i)), i});
      i = end;
      continue;
    }
    // substr stops at the end of the text, so on the last character `two` is one character long
    // and matches no pair; pairs are tried first so that "<=" is not split into "<" and "=".
    const std::string_view two = text.substr(i, 2);
    if (two == "==" || two == "!=" || two == "<=" || two == ">=") {
      tokens.push_back({Token::Kind::symbol, std::string(two), i});
      i += 2;
      continue;
    }
    if (c == '<' || c == '>' || c == '(' || c == ')') {
      tokens.push_back({Token::Kind::symbol, std::string(1, c), i});
      ++i;
      continue;
    }
    // Any other character, "&" or a lone "=", ends the whole parse with its 1-based column.
    throw ExpressionError{"unexpected '" + std::string(1, c) + "' at column " +
                          std::to_string(i + 1)};
  }
  // The end token stands at the text's length, so an error at the end names the column just past
  // the last character.
  tokens.push_back({Token::Kind::end, "", text.size()});
  return tokens;
}

/// A parsed expression before it is laid out as code: a number beside `cycle` is read in
/// decimal, which is known only once both sides of the comparison are.
struct Node {
  Code code = Code::number;
  std::uint64_t operand = 0;
  Shown shown = Shown::byte;
  /// A number as written, until its side of a comparison is known.
  std::string literal;
  std::size_t at = 0;
  std::unique_ptr<Node> left;
  std::unique_ptr<Node> right;
};

class Parser {
 public:
  Parser(std::string_view text, const Firmware& firmware, std::size_t line)
      : tokens_(tokens_of(text)), firmware_(firmware), line_(line) {}

  // The expression must use the whole text: in "s0 == 01 s1" the parse stops after "01" and the
  // leftover "s1" is refused.
  std::unique_ptr<Node> parse() {
    if (peek().kind == Token::Kind::end)
      throw ExpressionError{"an empty expression"};
    std::unique_ptr<Node> node = parse_or();
    if (peek().kind != Token::Kind::end)
      throw error("unexpected '" + peek().text + "'");
    return node;
  }

 private:
  const Token& peek() const { return tokens_[next_]; }
  // take never moves past the end token, so peek stays valid however often the parser takes at the
  // end.
  const Token& take() { return tokens_[next_ < tokens_.size() - 1 ? next_++ : next_]; }
  // Matches on text alone, so the word "and" and a symbol with the same text are both found; the
  // end token, whose text is empty, never matches.
  bool is(std::string_view text) const {
    return peek().kind != Token::Kind::end && peek().text == text;
  }
  ExpressionError error(const std::string& text) const {
    return {text + " at column " + std::to_string(peek().at + 1)};
  }

  // Logical and comparison nodes are always shown as truths, 0 or 1.
  static std::unique_ptr<Node> join(Code code, std::unique_ptr<Node> left,
                                    std::unique_ptr<Node> right) {
    auto node = std::make_unique<Node>();
    node->code = code;
    node->shown = Shown::truth;
    node->left = std::move(left);
    node->right = std::move(right);
    return node;
  }

  // Left-associative: "a or b or c" becomes (a or b) or c, which keeps the stack depth from
  // growing along the chain.
  std::unique_ptr<Node> parse_or() {
    std::unique_ptr<Node> node = parse_and();
    while (is("or")) {
      take();
      node = join(Code::or_, std::move(node), parse_and());
    }
    return node;
  }

  std::unique_ptr<Node> parse_and() {
    std::unique_ptr<Node> node = parse_not();
    while (is("and")) {
      take();
      node = join(Code::and_, std::move(node), parse_not());
    }
    return node;
  }

  // not binds tighter than and and may repeat; each level is counted against kDepth as it is
  // parsed, so a long chain of nots is refused before the recursion gets deep.
  std::unique_ptr<Node> parse_not() {
    if (is("not")) {
      take();
      if (++depth_ > Expression::kDepth)
        throw error("too deeply nested");
      std::unique_ptr<Node> operand = parse_not();
      --depth_;
      return join(Code::not_, std::move(operand), nullptr);
    }
    return parse_comparison();
  }

  // One comparison per level: after "s0 == 01", a second "==" is left for parse to refuse as
  // unexpected, so chains need parentheses.
  std::unique_ptr<Node> parse_comparison() {
    std::unique_ptr<Node> left = parse_operand();
    // "<" stands before "<=" here, but tokens are whole, so matching the exact text still picks
    // "<=" for a "<=" token.
    static constexpr std::pair<std::string_view, Code> kComparisons[] = {
        {"==", Code::eq}, {"!=", Code::ne}, {"<", Code::lt},
        {"<=", Code::le}, {">", Code::gt},  {">=", Code::ge}};
    for (const auto& [text, code] : kComparisons) {
      if (peek().kind == Token::Kind::symbol && peek().text == text) {
        take();
        std::unique_ptr<Node> right = parse_operand();
        // Whether either side is cycle decides how the other side's literal is read: in "cycle >=
        // 100", 100 is decimal; in "s0 == 10", 10 is the hex byte, 16.
        const bool cycles = left->code == Code::cycle || right->code == Code::cycle;
        settle(*left, cycles);
        settle(*right, cycles);
        return join(code, std::move(left), std::move(right));
      }
    }
    // A lone operand, with no comparison, reads its literal as a hex byte.
    settle(*left, false);
    return left;
  }

  /// A number as written becomes its value: decimal beside `cycle`, else two hex digits.
  static void settle(Node& node, bool decimal) {
    // Registers, flags, ports, constants and cycle carry no literal; only words the parser could
    // not name reach the conversion below.
    if (node.literal.empty())
      return;
    const std::string where = " at column " + std::to_string(node.at + 1);
    if (decimal) {
      // A cycle may be at most 2^63 - 1.
      if (!isa::parse_decimal(node.literal, (std::uint64_t{1} << 63) - 1, node.operand))
        throw ExpressionError{"'" + node.literal + "' is not a cycle (a decimal number)" + where};
      // Only the literal's own display changes; the comparison node above it is still shown as a
      // truth.
      node.shown = Shown::cycle;
    } else {
      std::uint8_t value = 0;
      // The length check alone refuses "5" and "005"; an unknown name of any other length is
      // reported here as an unknown name or number.
      if (node.literal.size() != 2 || !isa::parse_hex_byte(node.literal, value))
        throw ExpressionError{"unknown name or number '" + node.literal +
                              "' (a value is two hexadecimal digits)" + where};
      node.operand = value;
    }
    // A parenthesised operand comes back already settled by its own parse_comparison; the cleared
    // literal makes the outer settle leave it alone.
    node.literal.clear();
  }

  std::unique_ptr<Node> parse_operand() {
    auto node = std::make_unique<Node>();
    const Token token = peek();
    node->at = token.at;
    // The inner tree itself is returned in place of the node made above, so "(cycle)" still counts
    // as cycle beside a number.
    if (token.kind == Token::Kind::symbol && token.text == "(") {
      take();
      if (++depth_ > Expression::kDepth)
        throw error("too deeply nested");
      node = parse_or();
      --depth_;
      if (!is(")"))
        throw error("')' expected");
      take();
      return node;
    }
    if (token.kind != Token::Kind::word)
      throw error(token.kind == Token::Kind::end ? "an operand expected at the end"
                                                 : "an operand expected");
    take();
    const std::string& word = token.text;
    // The logical keywords are reserved and can never be operands or names.
    if (word == "and" || word == "or" || word == "not")
      throw ExpressionError{"an operand expected before '" + word + "' at column " +
                            std::to_string(token.at + 1)};
    // The order settles clashes: the fixed names first, then s0 to sF and NAMEREG names, then
    // CONSTANT names, so a name that is both a register name and a constant reads as the register.
    if (word == "cycle") {
      node->code = Code::cycle;
      node->shown = Shown::cycle;
    } else if (word == "in" || word == "out") {
      node->code = word == "in" ? Code::in : Code::out;
      node->operand = port();
    } else if (word == "Z" || word == "C" || word == "IE") {
      node->code = word == "Z" ? Code::z : word == "C" ? Code::c : Code::ie;
      node->shown = Shown::truth;
    } else if (const std::optional<std::uint8_t> index = register_of(word)) {
      node->code = Code::reg;
      node->operand = *index;
    } else if (const auto constant = firmware_.constants.find(word);
               constant != firmware_.constants.end()) {
      node->operand = constant->second;
    } else {
      // Kept as written; settle turns it into a number once its comparison is known, so an unknown
      // name is reported as a failed number.
      node->literal = word;
    }
    return node;
  }

  /// The port after `in` or `out`: two hexadecimal digits or a CONSTANT name.
  std::uint8_t port() {
    const Token token = peek();
    if (token.kind != Token::Kind::word)
      throw error("a port (two hexadecimal digits or a CONSTANT name) expected");
    take();
    if (const auto constant = firmware_.constants.find(token.text);
        constant != firmware_.constants.end())
      return constant->second;
    std::uint8_t value = 0;
    if (token.text.size() != 2 || !isa::parse_hex_byte(token.text, value))
      throw ExpressionError{"'" + token.text +
                            "' is not a port (two hexadecimal digits or a CONSTANT name) at "
                            "column " +
                            std::to_string(token.at + 1)};
    return value;
  }

  /// s0 to sF in any case, then the NAMEREG names.
  std::optional<std::uint8_t> register_of(const std::string& word) const {
    // Only two-character words are tried as s0 to sF, so "s10" goes on to the NAMEREG names.
    if (word.size() == 2 && (word[0] == 's' || word[0] == 'S')) {
      const int digit = isa::hex_digit_value(word[1]);
      if (digit >= 0)
        return static_cast<std::uint8_t>(digit);
    }
    // line_ makes a NAMEREG name resolve as it stands at the line the expression belongs to.
    return firmware_.register_named(word, line_);
  }

  std::vector<Token> tokens_;
  // Index of the next token to take; never past the end token.
  std::size_t next_ = 0;
  // Current nesting of parentheses and nots, checked against kDepth while parsing to bound the
  // recursion.
  std::size_t depth_ = 0;
  const Firmware& firmware_;
  std::size_t line_;
};

/// Lays the tree out in postfix order; gives the stack depth it needs.
std::size_t lay_out(const Node& node, std::vector<Op>& code) {
  // A leaf needs one slot. The right child runs while the left's result waits below it, hence 1 +
  // its depth: for "s0 == 01" the left needs 1 and the right 1 + 1, so 2; a not has only a left
  // child and needs what it needs.
  std::size_t depth = 1;
  if (node.left)
    depth = lay_out(*node.left, code);
  if (node.right)
    depth = std::max(depth, 1 + lay_out(*node.right, code));
  // Each node comes after its children, so value finds both operands on the stack when it reaches
  // an operator.
  code.push_back({node.code, node.operand});
  return depth;
}

}  // namespace

Expression Expression::compile(std::string_view text, const Firmware& firmware, std::size_t line) {
  // Checked before tokenising, so no tokens are made for an oversized text.
  if (text.size() > kLongest)
    throw ExpressionError{"longer than " + std::to_string(kLongest) + " characters"};
  const std::unique_ptr<Node> tree = Parser(text, firmware, line).parse();
  Expression expression;
  // The parse-time count only limits recursion; this checks the laid-out code itself, which is the
  // bound value's fixed array relies on.
  if (lay_out(*tree, expression.code_) > kDepth)
    throw ExpressionError{"too deeply nested"};
  // The root decides how show prints: a bare register as a byte, cycle in decimal, any comparison
  // or logic as 0 or 1.
  expression.shown_ = tree->shown;
  return expression;
}

std::uint64_t Expression::value(const sim::Machine& machine) const {
  // kDepth slots, the depth compile checked, so evaluation allocates nothing.
  std::array<std::uint64_t, kDepth> stack;
  std::size_t top = 0;
  const sim::State& state = machine.state();
  for (const Op& op : code_) {
    std::uint64_t value = 0;
    switch (op.code) {
      case Code::number:
        value = op.operand;
        break;
      case Code::reg:
        // The mask keeps the index within s0 to sF.
        value = state.registers[op.operand & 0xF];
        break;
      case Code::z:
        value = state.z ? 1 : 0;
        break;
      case Code::c:
        value = state.c ? 1 : 0;
        break;
      case Code::ie:
        value = state.ie ? 1 : 0;
        break;
      case Code::in:
        value = machine.next_input(static_cast<std::uint8_t>(op.operand));
        break;
      case Code::out: {
        // A port never written reads as 0.
        const int last = machine.last_output(static_cast<std::uint8_t>(op.operand));
        value = last < 0 ? 0 : static_cast<std::uint64_t>(last);
        break;
      }
      case Code::cycle:
        value = machine.cycle();
        break;
      // not rewrites the top value in place, leaving the stack height alone, so it skips the push
      // below.
      case Code::not_:
        stack[top - 1] = stack[top - 1] == 0 ? 1 : 0;
        continue;
      // Every code left takes two values: the right is popped and the left replaced by 0 or 1.
      // Comparisons are unsigned 64-bit, so a byte and a cycle compare as plain numbers; the inner
      // default can only be or_.
      default: {
        const std::uint64_t right = stack[--top];
        const std::uint64_t left = stack[top - 1];
        bool result = false;
        switch (op.code) {
          case Code::eq:
            result = left == right;
            break;
          case Code::ne:
            result = left != right;
            break;
          case Code::lt:
            result = left < right;
            break;
          case Code::le:
            result = left <= right;
            break;
          case Code::gt:
            result = left > right;
            break;
          case Code::ge:
            result = left >= right;
            break;
          case Code::and_:
            result = left != 0 && right != 0;
            break;
          default:
            result = left != 0 || right != 0;
            break;
        }
        stack[top - 1] = result ? 1 : 0;
        continue;
      }
    }
    stack[top++] = value;
  }
  // Compiled code always ends with one value on the stack, the result.
  return top != 0 ? stack[top - 1] : 0;
}

// A byte is cut to its low 8 bits and printed as two hex digits; a cycle prints in full decimal.
std::string Expression::show(const sim::Machine& machine) const {
  const std::uint64_t value = this->value(machine);
  switch (shown_) {
    case Shown::byte:
      return isa::hex_byte(static_cast<std::uint8_t>(value));
    case Shown::truth:
      return value != 0 ? "1" : "0";
    case Shown::cycle:
      break;
  }
  return std::to_string(value);
}

HitCondition HitCondition::parse(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  // Two-character tests come before "<" and ">" so that "<= 3" is not read as "<" followed by "=
  // 3".
  static constexpr std::pair<std::string_view, Test> kTests[] = {
      {"==", Test::eq}, {"!=", Test::ne}, {"<=", Test::le},  {">=", Test::ge},
      {"<", Test::lt},  {">", Test::gt},  {"%", Test::every}};
  HitCondition condition;
  // With no prefix the default test, ge, stays: "5" holds from the fifth hit on.
  for (const auto& [prefix, test] : kTests) {
    if (text.starts_with(prefix)) {
      condition.test_ = test;
      text.remove_prefix(prefix.size());
      while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
      break;
    }
  }
  // What remains must be only a decimal count; "% 0" is refused because holds divides by the
  // count.
  if (!isa::parse_decimal(text, UINT64_MAX, condition.count_) ||
      (condition.test_ == Test::every && condition.count_ == 0))
    throw ExpressionError{
        "a hit count is N, == N, != N, < N, <= N, > N, >= N or % N, N a "
        "decimal number (not 0 after %)"};
  return condition;
}

// "% 3" holds at hits 3, 6, 9 and so on.
bool HitCondition::holds(std::uint64_t hits) const {
  switch (test_) {
    case Test::eq:
      return hits == count_;
    case Test::ne:
      return hits != count_;
    case Test::lt:
      return hits < count_;
    case Test::le:
      return hits <= count_;
    case Test::gt:
      return hits > count_;
    case Test::ge:
      return hits >= count_;
    case Test::every:
      break;
  }
  return hits % count_ == 0;
}

LogMessage LogMessage::parse(std::string_view text, const Firmware& firmware, std::size_t line) {
  if (text.size() > kLongest)
    throw ExpressionError{"longer than " + std::to_string(kLongest) + " characters"};
  LogMessage message;
  Part part;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A doubled brace is one literal brace: "a {{b}}" gives the text "a {b}".
    if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
      part.literal += c;
      ++i;
      continue;
    }
    // A lone "}" is refused; the "}" that closes an expression is never met here, as the scan
    // jumps past it.
    if (c == '}')
      throw ExpressionError{"a '}' without its '{' in the log message"};
    if (c != '{') {
      part.literal += c;
      continue;
    }
    // The expression ends at the first "}", so braces cannot nest inside one.
    const std::size_t close = text.find('}', i + 1);
    if (close == std::string_view::npos)
      throw ExpressionError{"a '{' without its '}' in the log message"};
    try {
      part.expression.push_back(
          Expression::compile(text.substr(i + 1, close - i - 1), firmware, line));
    } catch (const ExpressionError& error) {
      throw ExpressionError{"in {" + std::string(text.substr(i + 1, close - i - 1)) +
                            "}: " + error.message};
    }
    // Each expression closes a part: "x={s0} y={s1}" gives ("x=", s0), (" y=", s1) and then a last
    // part with no expression.
    message.parts_.push_back(std::move(part));
    part = Part{};
    i = close;
  }
  // The last part is always added, even empty, so text after the last brace is kept.
  message.parts_.push_back(std::move(part));
  return message;
}

std::string LogMessage::text(const sim::Machine& machine) const {
  std::string text;
  for (const Part& part : parts_) {
    text += part.literal;
    for (const Expression& expression : part.expression)
      text += expression.show(machine);
  }
  return text;
}

}  // namespace rovan::dap
