#include "image/labels.h"

#include <array>
#include <string_view>

#include "image/read_file.h"
#include "image/text.h"
#include "isa/label_listing.h"
#include "isa/language.h"
#include "isa/limits.h"
#include "isa/text.h"

namespace rovan::image {
namespace {

using isa::kLabelListingHeading;
using isa::kNoLabelsListing;

bool is_hex_digit(char c) {
  return isa::hex_digit_value(c) >= 0;
}

/// "AA  name": the address as the assembler writes it, two blanks, a valid name. Gives what is
/// wrong with the row, or the empty text.
std::string_view parse_row(std::string_view row, Label& label) {
  const int high = row.size() > 1 ? isa::hex_digit_value(row[0], isa::HexLetters::upper_case) : -1;
  const int low = row.size() > 1 ? isa::hex_digit_value(row[1], isa::HexLetters::upper_case) : -1;
  if (row.size() < 5 || row.substr(2, 2) != "  " || high < 0 || low < 0 ||
      !isa::has_only_name_characters(row.substr(4)))
    return "expected two hexadecimal digits, two blanks and a label";
  const std::string_view name = row.substr(4);
  if (name.size() > kLongestName)
    return "a label longer than the assembler reads";
  // The assembler refuses a label that reads as a two-digit number, so it never lists one.
  if (name.size() == 2 && is_hex_digit(name[0]) && is_hex_digit(name[1]))
    return "a label that reads as a hexadecimal number";
  label.address = static_cast<std::uint8_t>(high * 16 + low);
  label.name = name;
  return {};
}

}  // namespace

std::vector<Label> read_labels(const std::string& path, FileIdentity* identity) {
  return parse_labels(path, read_whole_file(path, identity));
}

std::vector<Label> parse_labels(const std::string& path, std::string_view bytes) {
  // Any line past the heading, its empty line and the most labels is refused, whatever follows:
  // a file of millions of empty lines is not held line by line.
  constexpr std::size_t kMostLines = isa::kLabelCapacity + 3;
  std::vector<std::string_view> lines;
  for_each_line(bytes, [&](std::string_view line, std::uint64_t) {
    if (lines.size() < kMostLines)
      lines.push_back(line);
  });
  const auto refuse = [&](std::size_t index, std::string_view what) {
    return ReadError{path, index + 1, "not a labels listing of rovan: " + std::string(what)};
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
