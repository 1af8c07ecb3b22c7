// The text of an open document, and the positions in it that the protocol speaks of.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rovan::lsp {

/// How the client counts the characters of a line: UTF-16 code units unless it offers UTF-8.
enum class Encoding { utf16, utf8 };

/// A position as the protocol gives it: a line from 0 and a character in the client's units.
struct Position {
  std::size_t line = 0;
  std::size_t character = 0;
};

/// The lines of a text, cut where an editor cuts them: at CR LF, at a lone CR, at a lone LF.
/// The text must outlive the object, which keeps only its places.
class Lines {
 public:
  Lines() = default;
  explicit Lines(std::string_view text);

  std::size_t count() const { return starts_.size(); }
  /// Line `index` without its end.
  std::string_view line(std::size_t index) const;
  /// The byte where a position lies in the text, clamped to its line and to the text.
  std::size_t offset(Position position, Encoding encoding) const;
  /// The client's character for a byte of line `index`.
  std::size_t character(std::size_t index, std::size_t byte, Encoding encoding) const;
  /// The first line end of the text (CR LF, CR or LF); LF when it has none.
  std::string_view line_end() const;

 private:
  std::string_view text_;
  /// Where each line begins; its end is found before the next one's.
  std::vector<std::size_t> starts_;
};

/// The byte where a position lies in `text`, as `Lines::offset` finds it, without an index: for
/// the edits of one change, each on the text the one before left.
std::size_t offset_of(std::string_view text, Position position, Encoding encoding);

/// The byte of `line` at the client's character, clamped to the line.
std::size_t byte_of_character(std::string_view line, std::size_t character, Encoding encoding);
/// The client's character at a byte of `line`.
std::size_t character_of_byte(std::string_view line, std::size_t byte, Encoding encoding);

}  // namespace rovan::lsp
