/*
 * Maps between byte offsets in a document's UTF-8 text and the protocol's line and character
 * positions, counting characters in UTF-8 bytes or UTF-16 code units. `Lines` indexes where each
 * line starts once and then answers `line`, `offset` and `character` from that index. `offset_of`
 * walks the text line by line instead, for text that is still being edited. The per-line
 * conversions come from `byte_of_character` and `character_of_byte`.
 */
#include "lsp/text.h"

#include <algorithm>

namespace rovan::lsp {
namespace {

/// The bytes of the UTF-8 sequence that begins with `lead`; a stray byte counts as one.
std::size_t sequence_length(unsigned char lead) {
  // Continuation bytes fall through to 1, so each stray byte counts as one unit.
  if (lead >= 0xF0)
    return 4;
  if (lead >= 0xE0)
    return 3;
  if (lead >= 0xC0)
    return 2;
  return 1;
}

}  // namespace

Lines::Lines(std::string_view text) : text_(text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n')
      continue;
    starts_.push_back(start);
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      ++i;
    start = i + 1;
  }
  // The last start is always pushed, so empty text has one line and a trailing line end leaves an
  // empty last line.
  starts_.push_back(start);
}

std::string_view Lines::line(std::size_t index) const {
  const std::size_t start = starts_[index];
  if (index + 1 == starts_.size())
    return text_.substr(start);
  // The line end is one byte, or a CR LF pair.
  std::size_t end = starts_[index + 1] - 1;
  // `end` is the last byte of the line end; for "a\r\nb", starts are 0 and 3, so `end` goes from 2
  // to 1 and the line is "a".
  if (text_[end] == '\n' && end > start && text_[end - 1] == '\r')
    --end;
  return text_.substr(start, end - start);
}

std::size_t Lines::offset(Position position, Encoding encoding) const {
  if (position.line >= count())
    return text_.size();
  return starts_[position.line] +
         byte_of_character(line(position.line), position.character, encoding);
}

std::size_t Lines::character(std::size_t index, std::size_t byte, Encoding encoding) const {
  return character_of_byte(line(index), byte, encoding);
}

std::string_view Lines::line_end() const {
  // With one line there is no line end to copy.
  if (count() < 2)
    return "\n";
  const std::size_t end = line(0).size();
  return text_.substr(end, starts_[1] - end);
}

std::size_t offset_of(std::string_view text, Position position, Encoding encoding) {
  std::size_t start = 0;
  for (std::size_t line = 0; line < position.line; ++line) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos)
      return text.size();
    // A CR directly followed by LF is one line end, so the next line starts two bytes on.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
  return start + byte_of_character(text.substr(start, end - start), position.character, encoding);
}

std::size_t byte_of_character(std::string_view line, std::size_t character, Encoding encoding) {
  if (encoding == Encoding::utf8)
    return std::min(character, line.size());
  std::size_t byte = 0;
  std::size_t units = 0;
  while (byte < line.size() && units < character) {
    const std::size_t length = sequence_length(static_cast<unsigned char>(line[byte]));
    // A 4-byte sequence is a surrogate pair in UTF-16. For "a😀b" at character 2, `byte` goes 0 to
    // 1 to 5, so a character inside the pair lands after it.
    units += length == 4 ? 2 : 1;
    byte = std::min(byte + length, line.size());
  }
  return byte;
}

std::size_t character_of_byte(std::string_view line, std::size_t byte, Encoding encoding) {
  byte = std::min(byte, line.size());
  if (encoding == Encoding::utf8)
    return byte;
  std::size_t units = 0;
  for (std::size_t at = 0; at < byte;) {
    const std::size_t length = sequence_length(static_cast<unsigned char>(line[at]));
    units += length == 4 ? 2 : 1;
    // A byte inside a sequence counts that whole sequence.
    at += length;
  }
  return units;
}

}  // namespace rovan::lsp
