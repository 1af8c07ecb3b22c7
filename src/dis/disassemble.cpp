#include "dis/disassemble.h"

#include <algorithm>
#include <array>
#include <set>

#include "isa/instruction.h"
#include "isa/language.h"
#include "isa/limits.h"

namespace rovan::dis {
namespace {

constexpr std::size_t kWordCount = std::tuple_size_v<image::Words>;
/// Runs of this many 0000 words, or more, become an ADDRESS step; shorter runs stay as
/// LOAD s0, 00 lines, which read better than a jump in the addresses.
constexpr std::size_t kShortestSkip = 4;
constexpr std::size_t kLabelColumn = 12;
constexpr std::size_t kMnemonicColumn = 9;
constexpr std::size_t kOperandColumn = 19;
/// Labels and operands up to this length line up in columns. A longer one would push every line
/// of the source as far right, so such a label stands on a line of its own and such an operand
/// moves only its own line's comment.
constexpr std::size_t kLongestAligned = 40;

/// The text and blanks up to `width`, or one blank when the text is as wide or wider.
std::string padded(std::string text, std::size_t width) {
  text.append(text.size() < width ? width - text.size() : 1, ' ');
  return text;
}

/// The image's name on a comment line: a control byte would end the line or the source early.
std::string printable(std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F)
      c = '?';
  }
  return text;
}

/// The names placed at each address: those given, in their order, else a generated one for a
/// target. A name given twice is placed once, at its first address: the assembler refuses a
/// label defined twice. Names are generated only while the source stays within the labels the
/// assembler holds; a target beyond that keeps its number.
std::array<std::vector<std::string>, kWordCount> names_by_address(
    const std::vector<image::Label>& labels, const std::array<bool, kWordCount>& targets) {
  std::array<std::vector<std::string>, kWordCount> names;
  std::set<std::string, std::less<>> taken;
  for (const image::Label& label : labels) {
    if (taken.insert(label.name).second)
      names[label.address].push_back(label.name);
  }
  for (std::size_t address = 0; address < kWordCount; ++address) {
    if (!targets[address] || !names[address].empty())
      continue;
    if (taken.size() >= isa::kLabelCapacity)
      break;
    // Three characters, so never a name that reads as a two-digit number.
    std::string name = "L" + isa::hex_byte(static_cast<unsigned>(address));
    while (taken.contains(name))
      name += '_';
    taken.insert(name);
    names[address].push_back(name);
  }
  return names;
}

/// Empty words that are left out: trailing ones, long runs, and a run up to the word at FF.
std::array<bool, kWordCount> skipped_words(const image::Words& words) {
  std::array<bool, kWordCount> skipped{};
  for (std::size_t start = 0; start < kWordCount;) {
    if (words[start] != 0) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < kWordCount && words[end] == 0)
      ++end;
    if (end == kWordCount || end == kWordCount - 1 || end - start >= kShortestSkip)
      std::fill(skipped.begin() + static_cast<std::ptrdiff_t>(start),
                skipped.begin() + static_cast<std::ptrdiff_t>(end), true);
    start = end;
  }
  return skipped;
}

}  // namespace

std::string refusal_message(std::string_view image_name, const Refusal& refusal) {
  return std::string(image_name) + ": address " + isa::hex_byte(refusal.address) + ": word " +
         isa::hex_word(refusal.word) + " is not an instruction";
}

Disassembly disassemble(const image::Words& words, const std::vector<image::Label>& labels,
                        std::string_view image_name) {
  std::array<isa::Instruction, kWordCount> instructions;
  std::array<bool, kWordCount> targets{};
  for (std::size_t address = 0; address < kWordCount; ++address) {
    instructions[address] = isa::decode_word(words[address]);
    if (isa::names_target(instructions[address].operation))
      targets[instructions[address].value] = true;
  }
  const auto names = names_by_address(labels, targets);
  const auto skipped = skipped_words(words);

  // Statements first, so that the columns fit the longest label and operands.
  std::array<std::string, kWordCount> statements;
  std::size_t label_column = kLabelColumn;
  std::size_t operand_column = kOperandColumn;
  for (std::size_t address = 0; address < kWordCount; ++address) {
    const isa::Instruction& instruction = instructions[address];
    if (skipped[address] || instruction.operation == isa::Operation::invalid)
      continue;
    const std::string_view target =
        isa::names_target(instruction.operation) && !names[instruction.value].empty()
            ? std::string_view(names[instruction.value].front())
            : "";
    statements[address] = isa::statement_text(instruction, target);
    const std::size_t blank = statements[address].find(' ');
    if (blank != std::string::npos && statements[address].size() - blank <= kLongestAligned)
      operand_column = std::max(operand_column, statements[address].size() - blank);
    if (!names[address].empty() && names[address].back().size() <= kLongestAligned)
      label_column = std::max(label_column, names[address].back().size() + 2);
  }

  Disassembly result;
  std::string& out = result.source;
  out += "; Disassembled from " + printable(image_name) + " by rovan-dis.\n\n";
  std::size_t counter = 0;
  const auto move_to = [&](std::size_t address, bool after_refusal = false) {
    if (counter == address)
      return;
    // An empty line sets a step over empty words apart; after a refused word it belongs to it.
    if (!after_refusal && !out.ends_with("\n\n"))
      out += "\n";
    out += std::string(label_column, ' ') +
           padded(std::string(isa::directive_name(isa::Directive::address)), kMnemonicColumn) +
           isa::hex_byte(static_cast<unsigned>(address)) + "\n";
    counter = address;
  };
  for (std::size_t address = 0; address < kWordCount; ++address) {
    const std::vector<std::string>& here = names[address];
    const bool refused = instructions[address].operation == isa::Operation::invalid;
    if (skipped[address] && here.empty())
      continue;
    move_to(address);
    // Each name but the last on a line of its own; the last shares the instruction's line unless
    // it is too long for the label column.
    const bool shares_line =
        !skipped[address] && !refused && !here.empty() && here.back().size() <= kLongestAligned;
    const std::size_t own_lines = shares_line ? here.size() - 1 : here.size();
    for (std::size_t i = 0; i < own_lines; ++i)
      out += here[i] + ":\n";
    if (skipped[address])
      continue;
    const std::string comment =
        "; " + isa::hex_byte(static_cast<unsigned>(address)) + "  " + isa::hex_word(words[address]);
    if (refused) {
      result.shown[address] = Shown{};
      result.refused.push_back({static_cast<std::uint8_t>(address), words[address]});
      out += comment + "  not an instruction\n";
      if (address + 1 < kWordCount)
        move_to(address + 1, true);
      continue;
    }
    const std::string& statement = statements[address];
    const std::size_t blank = std::min(statement.find(' '), statement.size());
    const std::string label = shares_line ? here.back() + ":" : std::string();
    std::string shown =
        padded(statement.substr(0, blank), kMnemonicColumn) +
        padded(blank < statement.size() ? statement.substr(blank + 1) : std::string(),
               operand_column);
    out += padded(label, label_column) + shown + comment + "\n";
    shown.erase(shown.find_last_not_of(' ') + 1);
    result.shown[address] = Shown{shares_line ? here.back() : std::string(), std::move(shown)};
    counter = address + 1;
  }
  return result;
}

}  // namespace rovan::dis
