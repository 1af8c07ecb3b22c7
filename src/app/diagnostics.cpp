#include "app/diagnostics.h"

namespace rovan {

void Diagnostics::source_error(const Run& run, const SourceError& error) {
  out_ << run.source_name << ':';
  if (error.line != 0) {
    out_ << error.line << ':';
    if (error.column != 0)
      out_ << error.column << ':';
  }
  out_ << " error: " << error.text << '\n';
  out_.flush();
}

void Diagnostics::failure(const Run&, std::string_view file, std::string_view text) {
  out_ << file << ": error: " << text << '\n';
  out_.flush();
}

}  // namespace rovan
