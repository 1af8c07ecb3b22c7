#include "model/source_line.h"

#include <algorithm>
#include <exception>

namespace rovan {
namespace {

constexpr std::string_view kBlanks = " \t";

FieldSpan span(std::size_t offset, std::size_t length) {
  return {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length)};
}

/// The span of `line` from `start` to `end` without blanks and tabs at either end.
FieldSpan trimmed(std::string_view line, std::size_t start, std::size_t end) {
  const std::size_t first = line.find_first_not_of(kBlanks, start);
  if (first == std::string_view::npos || first >= end)
    return span(end, 0);
  const std::size_t last = line.find_last_not_of(kBlanks, end - 1);
  return span(first, last + 1 - first);
}

std::size_t end_of(FieldSpan span) {
  return span.offset + span.length;
}

}  // namespace

FieldSpan LineFields::operator[](Field field) const {
  switch (field) {
    case Field::label:
      return label;
    case Field::instruction:
      return instruction;
    case Field::operand1:
      return operand1;
    case Field::operand2:
      return operand2;
    case Field::statement:
      break;
  }
  return {};
}

LineFields split_fields(std::string_view line) {
  LineFields fields;
  std::size_t end = line.size();
  if (const auto semicolon = line.find(';'); semicolon != std::string_view::npos) {
    fields.comment = span(semicolon, line.size() - semicolon);
    end = semicolon;
  }
  std::size_t start = 0;
  if (const auto colon = line.substr(0, end).find(':'); colon != std::string_view::npos) {
    fields.label = trimmed(line, 0, colon);
    start = colon + 1;
  }
  // A tab ends the mnemonic as a blank does, whichever comes first.
  const FieldSpan statement = trimmed(line, start, end);
  const std::string_view text = line.substr(statement.offset, statement.length);
  const std::size_t separator = std::min(text.find_first_of(kBlanks), text.size());
  fields.instruction = span(statement.offset, separator);
  const FieldSpan operands =
      separator == text.size() ? span(end_of(statement), 0)
                               : trimmed(line, statement.offset + separator + 1, end_of(statement));
  const std::string_view operand_text = line.substr(operands.offset, operands.length);
  if (const auto comma = operand_text.find(','); comma != std::string_view::npos) {
    fields.operand1 = trimmed(line, operands.offset, operands.offset + comma);
    fields.operand2 = trimmed(line, operands.offset + comma + 1, end_of(operands));
  } else {
    fields.operand1 = operands;
  }
  return fields;
}

SourceLine find_record_line(InputFile& source, std::size_t ordinal) {
  SourceLine found{1, {}};
  std::size_t records = 0;
  // Pass 1 cuts lines at every CR and every LF and keeps those with text; an editor takes the
  // LF of a CR LF pair as part of the same line end.
  bool after_cr = false;
  while (!source.at_end()) {
    found.text.clear();
    source.append_to_line_end(found.text);
    if (!found.text.empty()) {
      if (++records == ordinal)
        return found;
      after_cr = false;
    }
    if (source.at_end())
      break;
    const char end = source.read_byte();
    if (end == '\r' || !after_cr)
      ++found.number;
    after_cr = end == '\r';
  }
  return {};
}

SourcePlace locate_field(FileLayer& files, const std::string& source_name, std::size_t ordinal,
                         Field field) {
  SourceLine line;
  try {
    // Only a regular file reads the same twice, and the file layer opens nothing else.
    InputFile source(source_name, files);
    line = find_record_line(source, ordinal);
  } catch (const std::exception&) {
    // The report on the console stands; this account of it just goes without its place.
    return {};
  }
  if (line.number == 0)
    return {};
  return place_of_field(line.number, split_fields(line.text), field);
}

SourcePlace place_of_field(std::size_t line, const LineFields& fields, Field field) {
  if (line == 0 || field == Field::statement)
    return {line, 0, 0};
  FieldSpan place = fields[field];
  if (place.length == 0)
    place = fields.instruction;
  if (place.length == 0)
    return {line, 0, 0};
  return {line, place.offset + std::size_t{1}, place.length};
}

}  // namespace rovan
