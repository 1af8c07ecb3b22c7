#include "app/diagnostics.h"

#include <exception>
#include <string>

#include "model/failure.h"

namespace rovan {
namespace {

constexpr std::string_view kSourceErrorPrefix = "ERROR - ";
constexpr std::string_view kExecuteFailurePrefix = "EXECUTE FAILURE - ROVAN ";

/// The source line of a record, or 0 when the source can no longer be read as pass 1 read it.
std::size_t find_source_line(const Run& run, std::size_t ordinal) {
  // Only a regular file reads the same twice, and the file layer opens nothing else.
  try {
    InputFile source(run.source_name, run.files);
    return source_line_of_record(source, ordinal);
  } catch (const std::exception&) {
    // The report on the console stands; this account of it just goes without a line number.
    return 0;
  }
}

}  // namespace

std::size_t source_line_of_record(InputFile& source, std::size_t ordinal) {
  std::size_t line = 1;
  std::size_t records = 0;
  // Pass 1 cuts lines at every CR and every LF and keeps those with text, so a CR LF pair
  // makes one record at most, as it makes one line in an editor.
  bool has_text = false;
  char previous = 0;
  while (!source.at_end()) {
    const char byte = source.read_byte();
    if (byte != '\r' && byte != '\n') {
      has_text = true;
      previous = byte;
      continue;
    }
    if (has_text && ++records == ordinal)
      return line;
    has_text = false;
    if (byte == '\r' || previous != '\r')
      ++line;
    previous = byte;
  }
  return has_text && ++records == ordinal ? line : 0;
}

void Diagnostics::source_error_line(const Run& run, std::string_view line) {
  if (!line.starts_with(kSourceErrorPrefix))
    return;
  if (run.record_ordinal != known_ordinal_) {
    known_ordinal_ = run.record_ordinal;
    known_line_ = find_source_line(run, run.record_ordinal);
  }
  out_ << run.source_name << ':';
  if (known_line_ != 0)
    out_ << known_line_ << ':';
  out_ << " error: " << line.substr(kSourceErrorPrefix.size()) << '\n';
  out_.flush();
}

void Diagnostics::failure_line(const Run& run, int failure_number, std::string_view file,
                               std::string_view line) {
  out_ << (file.empty() ? std::string_view(run.source_name) : file) << ": error: ";
  if (line.starts_with(kSourceErrorPrefix))
    out_ << line.substr(kSourceErrorPrefix.size());
  else if (line.starts_with(kExecuteFailurePrefix))
    out_ << line.substr(kExecuteFailurePrefix.size());
  else
    out_ << "unexpected failure " << failure_number;
  out_ << '\n';
  out_.flush();
}

}  // namespace rovan
