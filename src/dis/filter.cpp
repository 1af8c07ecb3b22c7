/*
 * Turns wave-viewer values into text: `run_filter` splits what `read` delivers into lines, and
 * `filter_line` trims each one, parses it as hexadecimal or binary, and gives a statement for an
 * instruction word or a label-relative name for an address, with "?" for anything unreadable.
 */
#include "dis/filter.h"

#include <cstdint>
#include <optional>

#include "isa/instruction.h"

namespace rovan::dis {

namespace {

/// The value of `text` in `bits` bits, or nothing.
std::optional<unsigned> parse_value(std::string_view text, unsigned bits) {
  const std::size_t hex_digits = bits / 4;
  // Binary only when there are more 0/1 digits than hexadecimal needs: for 16 bits "0101" is hex
  // 0101, while for 8 bits "00000001" (8 digits, more than 2) is binary 1.
  const bool binary = text.size() > hex_digits && text.find_first_not_of("01") == std::string::npos;
  const unsigned base = binary ? 2 : 16;
  if (text.empty())
    return std::nullopt;
  unsigned long value = 0;
  for (const char ch : text) {
    int digit = -1;
    if (ch >= '0' && ch <= '9')
      digit = ch - '0';
    else if (ch >= 'a' && ch <= 'f')
      digit = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F')
      digit = ch - 'A' + 10;
    if (digit < 0 || static_cast<unsigned>(digit) >= base)
      return std::nullopt;
    value = value * base + static_cast<unsigned>(digit);
    // Checked after each digit, so a long value is refused before it can overflow; leading zeros
    // pass because they keep the value at 0.
    if (value >> bits != 0)
      return std::nullopt;
  }
  return static_cast<unsigned>(value);
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos)
    return {};
  // The search from the end cannot fail here, since the search from the start already found a
  // non-blank character.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::string filter_line(FilterKind kind, std::string_view value,
                        const std::vector<image::Label>& labels) {
  value = trimmed(value);
  if (kind == FilterKind::instructions) {
    const std::optional<unsigned> word = parse_value(value, 16);
    if (!word)
      return "?";
    const std::string text =
        isa::statement_text(isa::decode_word(static_cast<std::uint16_t>(*word)));
    return text.empty() ? "?" : text;
  }
  const std::optional<unsigned> address = parse_value(value, 8);
  if (!address)
    return "?";
  const image::Label* nearest = nullptr;
  // The comparison is strict, so when two labels share the best address, the earlier one in
  // `labels` wins.
  for (const image::Label& label : labels)
    if (label.address <= *address && (nearest == nullptr || label.address > nearest->address))
      nearest = &label;
  if (nearest == nullptr)
    return isa::hex_byte(*address);
  if (nearest->address == *address)
    return nearest->name;
  // N is decimal: with a label at 10 and the address 1C, the answer is "name+12".
  return nearest->name + "+" + std::to_string(*address - nearest->address);
}

void run_filter(FilterKind kind, const std::vector<image::Label>& labels,
                const std::function<long long(char*, std::size_t)>& read,
                const std::function<void(std::string_view)>& answer) {
  std::string line;
  char bytes[4096];
  for (long long count; (count = read(bytes, sizeof bytes)) > 0;) {
    for (const char c : std::string_view(bytes, static_cast<std::size_t>(count))) {
      if (c != '\n') {
        // A viewer sends short values; a runaway line is cut, not kept growing.
        if (line.size() < 4096)
          line += c;
        continue;
      }
      answer(filter_line(kind, line, labels) + "\n");
      line.clear();
    }
  }
  // A last value that has no line feed still gets an answer.
  if (!line.empty())
    answer(filter_line(kind, line, labels) + "\n");
}

}  // namespace rovan::dis
