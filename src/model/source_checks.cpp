/*
 * Carries out the checks that passes 2 and 4 share. Each check tests one piece of statement text.
 * When the text passes, the check gives true and prints nothing. When it fails, the check builds
 * its own error lines, puts the caller's advice after them, reports them through the run as a
 * source error about the given field, and gives false.
 */
#include "model/source_checks.h"

#include <vector>

#include "isa/language.h"
#include "model/run.h"
#include "model/text.h"

namespace rovan {
namespace {

/// Reports the check's own lines, then the caller's advice.
bool report(Run& run, Field field, std::initializer_list<std::string_view> own,
            std::span<const std::string_view> advice) {
  // The check's own lines go first so that the ERROR line leads the report. An empty name leaves
  // the first line ending in ": ", so the run's report sentence also takes in the next line.
  std::vector<std::string_view> lines(own);
  lines.insert(lines.end(), advice.begin(), advice.end());
  run.report_error(field, lines);
  return false;
}

}  // namespace

bool is_valid_name(Run& run, std::string_view name, Field field,
                   std::span<const std::string_view> advice) {
  if (isa::has_only_name_characters(name))
    return true;
  return report(
      run, field,
      {"ERROR - Invalid label or name: " + std::string(name), "        Valid characters are ",
       "        'a' to 'z', 'A' to 'Z', '0' to '9', and underscore.",
       "        Labels are case sensitive and must not contain spaces."},
      advice);
}

bool check_address(Run& run, std::string_view text, Field field,
                   std::span<const std::string_view> advice) {
  // Length is tested first so that a value of the wrong length gets the 2-digits message, even
  // though is_hex_like would reject it as well.
  if (text.size() != 2)
    return report(run, field, {"ERROR - Address is not 2-digits: " + std::string(text)}, advice);
  if (!is_hex_like(text))
    return report(run, field, {"ERROR - Address is not valid: " + std::string(text)}, advice);
  return true;
}

bool check_constant_value(Run& run, std::string& text, Field field,
                          std::span<const std::string_view> advice) {
  // Upper-casing comes before the checks, so both the error text and the caller's string hold the
  // upper-cased value.
  text = to_upper(text);
  if (text.size() != 2)
    return report(run, field, {"ERROR - Constant value '" + text + "' is not 2-digits."}, advice);
  if (!is_hex_like(text))
    return report(run, field, {"ERROR - Constant value '" + text + "' is not valid."}, advice);
  return true;
}

}  // namespace rovan
