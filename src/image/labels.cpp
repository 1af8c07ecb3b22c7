#include "image/labels.h"

#include <array>
#include <string_view>

#include "image/image.h"
#include "image/read_file.h"
#include "isa/label_listing.h"
#include "isa/limits.h"

namespace rovan::image {
namespace {

using isa::kLabelListingHeading;
using isa::kNoLabelsListing;

constexpr std::string_view kNameCharacters =
    "abcdefghijklmnopqrstuvwxyz_ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

int upper_hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

bool is_hex_digit(char c) {
  return upper_hex_value(c) >= 0 || (c >= 'a' && c <= 'f');
}

/// "AA  name": the address as the assembler writes it, two blanks, a valid name. Gives what is
/// wrong with the row, or the empty text.
std::string_view parse_row(std::string_view row, Label& label) {
  const int high = row.size() > 1 ? upper_hex_value(row[0]) : -1;
  const int low = row.size() > 1 ? upper_hex_value(row[1]) : -1;
  if (row.size() < 5 || row.substr(2, 2) != "  " || high < 0 || low < 0 ||
      row.find_first_not_of(kNameCharacters, 4) != std::string_view::npos)
    return "expected two hexadecimal digits, two blanks and a label";
  const std::string_view name = row.substr(4);
  // The assembler refuses a label that reads as a two-digit number, so it never lists one.
  if (name.size() == 2 && is_hex_digit(name[0]) && is_hex_digit(name[1]))
    return "a label that reads as a hexadecimal number";
  label.address = static_cast<std::uint8_t>(high * 16 + low);
  label.name = name;
  return {};
}

}  // namespace

std::vector<Label> read_labels(const std::string& path) {
  const std::string bytes = read_whole_file(path);
  std::vector<std::string_view> lines;
  for (std::string_view rest = bytes; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    lines.push_back(line);
  }
  const auto refuse = [&](std::size_t index, std::string_view what) {
    return ReadError{path, static_cast<int>(index + 1),
                     "not a labels listing of rovan: " + std::string(what)};
  };
  if (lines.empty())
    throw ReadError{path, 0, "not a labels listing of rovan: the file is empty"};
  if (lines[0] == kNoLabelsListing[0]) {
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (i >= kNoLabelsListing.size())
        throw refuse(i, "a line after the example of a source without labels");
      if (lines[i] != kNoLabelsListing[i])
        throw refuse(i, "this line differs from the example of a source without labels");
    }
    if (lines.size() < kNoLabelsListing.size())
      throw refuse(lines.size() - 1, "the example of a source without labels ends early");
    return {};
  }
  if (lines[0] != kLabelListingHeading)
    throw refuse(0, "the first line is neither \"" + std::string(kLabelListingHeading) +
                        "\" nor \"" + std::string(kNoLabelsListing[0]) + "\"");
  if (lines.size() < 2 || !lines[1].empty())
    throw refuse(lines.size() < 2 ? 0 : 1, "an empty line must follow the heading");
  if (lines.size() < 3)
    throw refuse(1, "no label follows the heading");
  std::vector<Label> labels;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    if (labels.size() == isa::kLabelCapacity)
      throw refuse(i, "more than " + std::to_string(isa::kLabelCapacity) +
                          " labels, the most the assembler holds");
    Label label;
    if (const std::string_view wrong = parse_row(lines[i], label); !wrong.empty())
      throw refuse(i, wrong);
    labels.push_back(std::move(label));
  }
  return labels;
}

}  // namespace rovan::image
