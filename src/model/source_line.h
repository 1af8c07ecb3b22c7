#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/files.h"

namespace rovan {

/// The field of a statement that a source-error report concerns; `statement` when it concerns
/// no one field.
enum class Field { statement, label, instruction, operand1, operand2 };

/// Where a field lies in its source line: the number of bytes before it, and its own. A line
/// holds at most `kTextCapacity` bytes, so 32 bits hold both: the language server keeps five for
/// each line of a large buffer.
struct FieldSpan {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

/// The fields of one source line as pass 1 cuts them (blanks and tabs around each dropped, the
/// comment with its ";"), as places in the line.
struct LineFields {
  FieldSpan label;
  FieldSpan instruction;
  FieldSpan operand1;
  FieldSpan operand2;
  FieldSpan comment;

  FieldSpan operator[](Field field) const;
};

LineFields split_fields(std::string_view line);

/// A source line found again: its number, counted from 1 as an editor counts (CR LF, a lone CR
/// and a lone LF each end one), and its text; number 0 when the source has no such line.
struct SourceLine {
  std::size_t number = 0;
  std::string text;
};

/// The line that holds the record with the given ordinal, counted from 1, among those pass 1
/// makes of the source: one for each line with text.
SourceLine find_record_line(InputFile& source, std::size_t ordinal);

/// Where a report about a field of a record points: the line, and the field's column (1 plus
/// the bytes before it) and length. A report about a field the statement leaves empty (a missing
/// operand) points at the mnemonic that lacks it. Line 0 when the source cannot be read again
/// from `files` as pass 1 read it; column 0 for the statement as a whole.
struct SourcePlace {
  std::size_t line = 0;
  std::size_t column = 0;
  std::size_t length = 0;

  bool operator==(const SourcePlace&) const = default;
};

/// The place of `field` in the line numbered `line` that pass 1 cut into `fields`, by the rule
/// above.
SourcePlace place_of_field(std::size_t line, const LineFields& fields, Field field);

SourcePlace locate_field(FileLayer& files, const std::string& source_name, std::size_t ordinal,
                         Field field);

}  // namespace rovan
