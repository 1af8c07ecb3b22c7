// The contract of rovan-dis, through the real executables: rovan on its output writes the image
// it read, from every format, and --labels gives back the original label names.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "isa/instruction.h"
#include "processes.h"
#include "support/instruction_set.h"
#include "support/scratch.h"

namespace rovan::testing {
namespace {

namespace fs = std::filesystem;

/// Assembles NAME.rvn, then disassembles each of its four images and assembles the result:
/// every .hex must equal the original. With `labels` the original listing is passed on, and
/// the listing of the round trip must equal it.
void expect_round_trips(const std::string& name, bool labels) {
  ASSERT_NO_FATAL_FAILURE(assemble(name));
  const std::string original = read_file(name + ".hex");
  const std::string listing = read_file("labels.txt");
  write_file("original_labels.txt", listing);
  for (const char* format : {"hex", "dec", "coe", "vhd"}) {
    const std::string back = std::string("back_") + format;
    const Outcome outcome = run_dis((labels ? "--labels original_labels.txt " : "") + name + "." +
                                    format + " -o " + back + ".rvn");
    ASSERT_EQ(0, outcome.status) << format << ": " << outcome.err;
    EXPECT_EQ("", outcome.err);
    EXPECT_EQ("", outcome.out);
    ASSERT_NO_FATAL_FAILURE(assemble(back)) << read_file(back + ".rvn");
    EXPECT_EQ(original, read_file(back + ".hex")) << format << ":\n" << read_file(back + ".rvn");
    if (labels) {
      EXPECT_EQ(listing, read_file("labels.txt")) << format;
    }
  }
}

TEST(RoundTrip, EveryExampleFromEveryFormat) {
  int examples = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(ROVAN_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".rvn")
      continue;
    ++examples;
    for (bool labels : {false, true}) {
      ScratchDir scratch;
      fs::copy_file(entry.path(), entry.path().filename());
      SCOPED_TRACE(entry.path().filename().string() + (labels ? " with labels" : ""));
      expect_round_trips(entry.path().stem().string(), labels);
    }
  }
  EXPECT_LE(1, examples);
}

/// 256 statements that cycle through every row of the instruction set with pseudo-random
/// operands, operand forms and flag tests; jumps and calls name their targets by number. No word
/// is 0000.
std::string mixed_program() {
  unsigned state = 12345;
  const auto next = [&](unsigned limit) {
    state = state * 1103515245U + 12345U;
    return (state >> 16) % limit;
  };
  std::string source;
  for (std::size_t address = 0; address < 256; ++address) {
    const isa::InstructionRow& row = isa::kInstructionSet[address % isa::kInstructionSet.size()];
    isa::Instruction in;
    in.operation = row.operation;
    in.register_form = isa::has_register_form(row.form) && next(2) == 1;
    if (isa::has_condition(row.form))
      in.condition = static_cast<isa::Condition>(next(5));
    if (row.form != isa::Form::keyword && row.form != isa::Form::keyword_choice)
      in.x = static_cast<std::uint8_t>(next(16));
    if (in.register_form)
      in.y = static_cast<std::uint8_t>(next(16));
    else
      in.value = static_cast<std::uint8_t>(1 + next(255));
    in = isa::decode_word(isa::encode_word(in));
    source += "  " + isa::statement_text(in) + "\n";
  }
  return source;
}

TEST(RoundTrip, AllWordsFilledWithEveryInstructionClass) {
  ScratchDir scratch;
  write_file("mix.rvn", mixed_program());
  expect_round_trips("mix", false);
  // Every word of the image is in use.
  EXPECT_EQ(std::string::npos, read_file("mix.hex").find("0000\r\n"));
}

TEST(RoundTrip, AllEmptyImage) {
  ScratchDir scratch;
  std::string hex;
  for (int i = 0; i < 256; ++i)
    hex += "0000\r\n";
  write_file("empty.hex", hex);
  const Outcome outcome = run_dis("empty.hex -o back.rvn");
  ASSERT_EQ(0, outcome.status) << outcome.err;
  ASSERT_NO_FATAL_FAILURE(assemble("back"));
  EXPECT_EQ(hex, read_file("back.hex"));
}

TEST(RoundTrip, RefusedWordsBecomeEmptyAndEverythingElseKeepsItsAddress) {
  ScratchDir scratch;
  // 00 JUMP 03, 01 refused, 02 CALL 04, 03 refused (a jump target), 04 RETURN, 05 refused.
  write_file("odd.hex", "8103\r\n8F00\r\n8304\r\nD316\r\n8080\r\nC3B8\r\n");
  const Outcome outcome = run_dis("odd.hex -o back.rvn");
  EXPECT_EQ(1, outcome.status);
  EXPECT_EQ(
      "odd.hex: address 01: word 8F00 is not an instruction\n"
      "odd.hex: address 03: word D316 is not an instruction\n"
      "odd.hex: address 05: word C3B8 is not an instruction\n",
      outcome.err);
  const std::string source = read_file("back.rvn");
  for (const char* kept : {"; 01  8F00  not an instruction\n", "; 03  D316  not an instruction\n",
                           "; 05  C3B8  not an instruction\n"})
    EXPECT_NE(std::string::npos, source.find(kept)) << source;
  ASSERT_NO_FATAL_FAILURE(assemble("back"));
  std::string expected = "8103\r\n0000\r\n8304\r\n0000\r\n8080\r\n";
  for (int i = 5; i < 256; ++i)
    expected += "0000\r\n";
  EXPECT_EQ(expected, read_file("back.hex"));
}

/// A label far longer than any column: it stands on its own line, the other lines stay narrow,
/// and the assembler reads the source back.
TEST(RoundTrip, ALabelOfMillionsOfCharacters) {
  ScratchDir scratch;
  const std::string name(3'000'000, 'q');
  // 00 JUMP 02, 01 CALL 02, 02 RETURN.
  write_file("long.hex", "8102\r\n8302\r\n8080\r\n");
  write_file("given.txt",
             "Table of addresses and their specified labels.\r\n\r\n02  " + name + "\r\n");
  const Outcome outcome = run_dis("--labels given.txt long.hex -o back.rvn");
  ASSERT_EQ(0, outcome.status) << outcome.err;
  const std::string source = read_file("back.rvn");
  EXPECT_NE(std::string::npos, source.find("\n" + name + ":\n")) << source.size();
  EXPECT_GT(3 * name.size() + 200, source.size());
  ASSERT_NO_FATAL_FAILURE(assemble("back"));
  EXPECT_EQ(0u, read_file("back.hex").find("8102\r\n8302\r\n8080\r\n0000\r\n"));
}

/// Random images, many of whose words are no instruction, with labels at random addresses: the
/// output assembles to the image with each reported word made 0000, and every given label comes
/// back at its address, in the order of the addresses.
TEST(RoundTrip, RandomImagesWithRefusedWordsAndLabels) {
  const std::vector<bool> producible = producible_words();
  unsigned state = 2026;
  const auto next = [&](unsigned limit) {
    state = state * 1103515245U + 12345U;
    return (state >> 8) % limit;
  };
  for (int image = 0; image < 8; ++image) {
    ScratchDir scratch;
    std::array<unsigned, 256> words{};
    std::string hex;
    for (unsigned& word : words) {
      // Runs of empty words of every length, jumps and calls to anywhere, and any other word.
      const unsigned kind = next(10);
      word = kind < 4 ? 0 : kind < 6 ? 0x8000 | next(0x2000) : next(0x10000);
      char text[8];
      std::snprintf(text, sizeof text, "%04X\r\n", word);
      hex += text;
    }
    write_file("random.hex", hex);
    std::vector<std::pair<unsigned, std::string>> labels;
    std::string listing = "Table of addresses and their specified labels.\r\n\r\n";
    for (int i = 0; i < 20; ++i) {
      labels.emplace_back(next(256), "label_" + std::to_string(i));
      char row[8];
      std::snprintf(row, sizeof row, "%02X  ", labels.back().first);
      listing += row + labels.back().second + "\r\n";
    }
    write_file("given.txt", listing);

    const Outcome outcome = run_dis("--labels given.txt random.hex -o back.rvn");
    std::string expected_err;
    std::string expected_hex;
    for (unsigned address = 0; address < 256; ++address) {
      char text[80];
      std::snprintf(text, sizeof text,
                    "random.hex: address %02X: word %04X is not an instruction\n", address,
                    words[address]);
      // Which words are refused is the encoder's to say, not the tool under test's.
      if (!producible[words[address]]) {
        expected_err += text;
        words[address] = 0;
      }
      std::snprintf(text, sizeof text, "%04X\r\n", words[address]);
      expected_hex += text;
    }
    EXPECT_EQ(expected_err, outcome.err);
    EXPECT_EQ(expected_err.empty() ? 0 : 1, outcome.status);
    ASSERT_NO_FATAL_FAILURE(assemble("back")) << read_file("back.rvn");
    EXPECT_EQ(expected_hex, read_file("back.hex")) << read_file("back.rvn");

    std::stable_sort(labels.begin(), labels.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string given_back;
    for (const auto& [address, name] : labels) {
      char row[8];
      std::snprintf(row, sizeof row, "%02X  ", address);
      given_back += row + name + "\r\n";
    }
    std::string listed;
    const std::string back_listing = read_file("labels.txt");
    for (std::size_t at = 0; (at = back_listing.find("  label_", at)) != std::string::npos;) {
      const std::size_t end = back_listing.find('\n', at) + 1;
      listed += back_listing.substr(at - 2, end - at + 2);
      at = end;
    }
    EXPECT_EQ(given_back, listed);
  }
}

}  // namespace
}  // namespace rovan::testing
