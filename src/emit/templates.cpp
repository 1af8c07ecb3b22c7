#include "emit/templates.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "isa/instruction.h"
#include "isa/text.h"
#include "model/failure.h"
#include "model/run.h"
#include "model/text.h"

namespace rovan {
namespace {

constexpr std::string_view kNameMarker = "{name}";
constexpr std::string_view kBeginMarker = "{begin template}";
constexpr int kWordsPerBlock = 16;
constexpr int kBlockCount = kMemorySize / kWordsPerBlock;

void replace_name(std::string& line, const std::string& base_name) {
  if (const auto at = line.find(kNameMarker); at != std::string::npos)
    line.replace(at, kNameMarker.size(), base_name);
}

/// The block number a placeholder of the template `form` names: its last two characters, which
/// must be upper-case hexadecimal digits. Any other name names no block of the image, like 10 and
/// above; read as some block, the ROM would hold the wrong words. An empty name is block 0.
int block_number(std::string_view placeholder_name, const std::string& form) {
  const std::size_t kept = std::min<std::size_t>(placeholder_name.size(), 2);
  const std::string_view digits = placeholder_name.substr(placeholder_name.size() - kept);
  const std::optional<std::uint64_t> number = isa::parse_hex(digits, isa::HexLetters::upper_case);
  if (!number && !digits.empty())
    throw Failure(kOutOfLimits, form);
  return static_cast<int>(number.value_or(0));
}

/// The words of block n, highest address first; a block past the image is failure 9.
std::string block_text(const MemoryImage& memory, int n) {
  std::string text;
  for (int address = kWordsPerBlock * n + kWordsPerBlock - 1; address >= kWordsPerBlock * n;
       --address)
    text += isa::hex_word(word_at(memory, address));
  return text;
}

/// Replaces the first placeholder of a line of the template `form`, if it has one, by the block
/// it names.
void pour_block(std::string& line, const MemoryImage& memory, const std::string& form) {
  const auto open = line.find('{');
  const auto close = line.find('}');
  if (open == std::string::npos || close == std::string::npos)
    return;
  // A "}" in front of the first "{" encloses nothing: no name can be cut out of it.
  if (close < open)
    throw Failure(kBadTextOperation, form);
  const int n = block_number(std::string_view(line).substr(open + 1, close - open - 1), form);
  if (n >= kBlockCount)
    throw Failure(kOutOfLimits, form);
  line.replace(open, close - open + 1, block_text(memory, n));
}

}  // namespace

void write_coefficient_file(Run& run) {
  run.print_heading("PASS 7 - Writing coefficient file '" + run.coe_name + "'.");
  run.file_kind = FileKind::coe;
  // The template is opened first, so a missing one leaves no output file behind.
  auto form = std::make_unique<InputFile>("ROM_form.coe", run.files);
  OutputFile out(run.coe_name, run.files);
  do {
    std::string line = read_text_line(*form);
    if (line.empty())
      continue;
    replace_name(line, run.base_name);
    out.write_line(line);
  } while (!form->at_end());
  form.reset();

  for (int row = 0; row < kBlockCount; ++row) {
    std::string line;
    for (int column = 0; column < kWordsPerBlock; ++column) {
      if (column > 0)
        line += ", ";
      line += isa::hex_word(word_at(run.memory, kWordsPerBlock * row + column));
    }
    line += row == kBlockCount - 1 ? ";" : ",";
    out.write_line(line);
  }
  out.close();
}

void write_vhdl_file(Run& run) {
  run.print_heading("PASS 8 - Writing VHDL memory definition file '" + run.vhd_name + "'.");
  run.file_kind = FileKind::vhd;
  InputFile form("ROM_form.vhd", run.files);
  OutputFile out(run.vhd_name, run.files);
  bool copying = false;
  do {
    std::string line = read_text_line(form);
    if (line.empty())
      continue;
    if (copying) {
      replace_name(line, run.base_name);
      pour_block(line, run.memory, form.path());
      out.write_line(line);
    }
    if (line.find(kBeginMarker) != std::string::npos)
      copying = true;
  } while (!form.at_end());
  out.close();
}

}  // namespace rovan
