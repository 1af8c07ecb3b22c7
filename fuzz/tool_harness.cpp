/*
 * Runs checks on what the tools' readers make of fuzz input, each returning an empty string when
 * every rule held or text naming the first rule broken. `image_input` turns the input's first byte
 * into a file name. The image, labels and stimulus checks each run one reader and judge its
 * `ReadError` message through `check_message`; the labels check also judges the names it returns.
 * `check_round_trip` chains the image reader, the disassembler and the whole assembler through
 * `assemble_in`, then compares the `prog.hex` it writes with the words read, refused words zeroed.
 */
#include "fuzz/tool_harness.h"

#include <algorithm>
#include <array>

#include "dis/disassemble.h"
#include "fuzz/harness.h"
#include "image/image.h"
#include "image/labels.h"
#include "isa/limits.h"
#include "sim/stimulus.h"
#include "support/instruction_set.h"
#include "support/scratch.h"

namespace rovan::fuzz {
namespace {

/// A refusal must be one line that a terminal shows as it is, naming the file first.
std::string check_message(const image::ReadError& error, const std::string& name) {
  // The message must begin with the file name and a colon and hold only bytes 0x20 to 0x7E, so a
  // tab, a line break or any UTF-8 byte of 0x80 or more breaks the rule.
  const std::string message = error.message();
  if (!message.starts_with(name + ":"))
    return "a message that does not name the file: " + message;
  if (std::any_of(message.begin(), message.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte >= 0x7F;
      }))
    return "a message with a control or non-ASCII byte: " + message;
  return {};
}

// Plain ASCII ranges rather than `isalnum`, so the verdict never depends on the locale.
bool is_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The listing in the shape it is compared with: each word as `hex_text` gives it with 4 digits,
// then CR LF, with no separator or ending besides.
std::string hex_list(const image::Words& words) {
  std::string text;
  for (const std::uint16_t word : words)
    text += testing::hex_text(word, 4) + "\r\n";
  return text;
}

}  // namespace

ImageInput image_input(std::string_view input) {
  // Empty input reads as an empty .hex file. Otherwise the first byte picks the name and is
  // dropped: '1' is 49, and 49 % 4 = 1 gives f.dec.
  constexpr std::array<const char*, 4> kNames = {"f.hex", "f.dec", "f.coe", "f.vhd"};
  if (input.empty())
    return {kNames[0], input};
  return {kNames[static_cast<unsigned char>(input[0]) % 4], input.substr(1)};
}

std::string check_image(std::string_view input) {
  const ImageInput image = image_input(input);
  // An image that parses passes whatever it holds; only a refusal's message is judged.
  try {
    image::parse_image(image.name, image.bytes);
  } catch (const image::ReadError& error) {
    return check_message(error, image.name);
  }
  return {};
}

std::string check_labels(std::string_view input) {
  std::vector<image::Label> labels;
  try {
    labels = image::parse_labels("labels.txt", input);
  } catch (const image::ReadError& error) {
    return check_message(error, "labels.txt");
  }
  if (labels.size() > isa::kLabelCapacity)
    return "more labels than the assembler holds";
  for (const image::Label& label : labels) {
    if (label.name.empty() || label.name.size() > image::kLongestName ||
        !std::all_of(label.name.begin(), label.name.end(), is_name_character))
      return "a label the assembler refuses: " + label.name;
    // A two-character name made of hex digits, such as "1F" or "ab", is taken for a number, so the
    // listing must not yield one.
    if (label.name.size() == 2 && is_hex_digit(label.name[0]) && is_hex_digit(label.name[1]))
      return "a label that reads as a number: " + label.name;
  }
  return {};
}

std::string check_stimulus(std::string_view input) {
  try {
    // The text comes before the file name here, the reverse of `parse_image` and `parse_labels`.
    sim::parse_stimulus(input, "run.in");
  } catch (const image::ReadError& error) {
    return check_message(error, "run.in");
  }
  return {};
}

std::string check_round_trip(const std::filesystem::path& folder, std::string_view input,
                             std::string_view vhd, std::string_view coe) {
  const ImageInput image = image_input(input);
  image::Words words;
  try {
    words = image::parse_image(image.name, image.bytes);
  } catch (const image::ReadError&) {
    return {};  // the image reader's own target checks the refusals
  }
  const dis::Disassembly disassembly = dis::disassemble(words, {}, image.name);
  // The refused words are exactly those the instruction set's encoder never produces.
  static const std::vector<bool> producible = testing::producible_words();
  // `refusal` walks `disassembly.refused` in step with the addresses, so refusals must come in
  // address order, one per unproducible word and carrying that word. Each such word is then set to
  // 0, since its source assembles to 0000.
  std::size_t refusal = 0;
  for (std::size_t address = 0; address < words.size(); ++address) {
    if (producible[words[address]])
      continue;
    if (refusal == disassembly.refused.size() || disassembly.refused[refusal].address != address ||
        disassembly.refused[refusal].word != words[address])
      return "word " + testing::hex_text(words[address], 4) + " at " +
             testing::hex_text(static_cast<unsigned>(address), 2) + " not refused";
    ++refusal;
    words[address] = 0;
  }
  // Refusals left over must belong to words an instruction can write.
  if (refusal != disassembly.refused.size())
    return "a refusal of a word that an instruction writes";
  // `assemble_in` writes the source as prog.rvn, so the words come back in prog.hex in the same
  // folder.
  const Outcome outcome = assemble_in(folder, disassembly.source, vhd, coe);
  if (!outcome.problem.empty())
    return outcome.problem;
  // A broken rule in the run is reported before a nonzero exit status, so it is never hidden as a
  // plain refusal.
  if (outcome.status != 0)
    return "the assembler refused the source (exit status " + std::to_string(outcome.status) +
           "):\n" + disassembly.source;
  if (testing::read_file(folder / "prog.hex") != hex_list(words))
    return "the source assembles to other words:\n" + disassembly.source;
  return {};
}

}  // namespace rovan::fuzz
