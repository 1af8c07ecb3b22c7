#include "codegen/columns.h"

namespace rovan {
namespace {

/// Blanks that fill `text_length` up to `width`; a longer text gets none instead of wrapping round.
std::size_t fill(std::size_t width, std::size_t text_length) {
  return width > text_length ? width - text_length : 0;
}

}  // namespace

std::string aligned_columns(std::string_view label, std::size_t label_width,
                            std::string_view statement, std::size_t statement_width,
                            std::string_view comment) {
  std::string line;
  if (label.empty()) {
    line.assign(label_width + 2, ' ');
  } else {
    line.assign(fill(label_width, label.size()), ' ');
    line.append(label);
    line.append(": ");
  }
  line.append(statement);
  if (comment.empty())
    return line;
  if (!statement.empty())
    line.append(fill(statement_width, statement.size()) + 1, ' ');
  line.append(comment);
  return line;
}

}  // namespace rovan
