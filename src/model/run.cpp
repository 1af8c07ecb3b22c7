#include "model/run.h"

#include <algorithm>
#include <string>

namespace rovan {
namespace {

constexpr std::string_view kSourceErrorPrefix = "ERROR - ";
constexpr std::string_view kBlanks = " \t";

std::string_view without_blanks_around(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(kBlanks) + 1 - first);
}

/// The sentence of a report: its first line without "ERROR - ", and the lines that continue it,
/// joined by single blanks. A first line that ends with an empty value ("Invalid operand: ") is
/// continued by the next, which then says what was wanted there.
std::string report_sentence(std::span<const std::string_view> lines, std::size_t sentence_lines) {
  std::string_view first = lines.empty() ? std::string_view() : lines.front();
  const bool empty_value = first.ends_with(": ");
  if (first.starts_with(kSourceErrorPrefix))
    first.remove_prefix(kSourceErrorPrefix.size());
  std::string sentence(without_blanks_around(first));
  const std::size_t wanted = std::max(sentence_lines, empty_value ? std::size_t{2} : 1);
  for (std::size_t i = 1; i < wanted && i < lines.size(); ++i) {
    sentence += ' ';
    sentence += without_blanks_around(lines[i]);
  }
  return sentence;
}

}  // namespace

void Run::tell_error_sink(Field field, std::span<const std::string_view> lines,
                          std::size_t sentence_lines) {
  std::string text = report_sentence(lines, sentence_lines);
  // Pass 1's facts know every record's line; without them the source is read again.
  const SourcePlace place =
      facts != nullptr && record_ordinal != 0 && record_ordinal <= facts->statements.size()
          ? place_of_field(facts->statements[record_ordinal - 1].line,
                           facts->statements[record_ordinal - 1].fields, field)
          : locate_field(files, source_name, record_ordinal, field);
  hand_on({std::move(text), place.line, place.column, place.length, {}});
}

void Run::hand_on(ReportFact report) {
  if (error_sink != nullptr)
    error_sink->report(*this, report);
  if (facts != nullptr)
    facts->reports.push_back(std::move(report));
}

}  // namespace rovan
