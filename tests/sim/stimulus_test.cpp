// The input file: what each entry feeds the machine, and every refusal with its file and line.

#include "sim/stimulus.h"

#include <gtest/gtest.h>

#include <string_view>

#include "support/scratch.h"

namespace rovan::sim {
namespace {

// Every message below therefore begins with "prog.in:" and its line.
Stimulus parse(const std::string& text) {
  return parse_stimulus(text, "prog.in");
}

TEST(Stimulus, EntriesCommentsAndBlankLines) {
  // Keywords ignore case, a tab separates fields like a space, CRLF and trailing ';' comments are
  // accepted, and lines holding only blanks are skipped.
  const Stimulus s = parse(
      "; stimulus for the transmitter\n"
      "\n"
      "in 05 11 22 ff   ; three values\r\n"
      "  IN\tA0 7e\n"
      "Interrupt 100\n"
      "interrupt 40 ; out of order is fine\n"
      "INTERRUPT EVERY 1000\n"
      "interrupt 40\n"
      "   \t  \n");
  // Hex values ignore case: "ff" and "7e" read as 0xFF and 0x7E.
  EXPECT_EQ((std::map<std::uint8_t, std::vector<std::uint8_t>>{{0x05, {0x11, 0x22, 0xFF}},
                                                               {0xA0, {0x7E}}}),
            s.inputs);
  // Interrupt cycles stay in file order with duplicates kept: neither sorted nor merged.
  EXPECT_EQ((std::vector<std::uint64_t>{100, 40, 40}), s.interrupts);
  EXPECT_EQ(1000u, s.interrupt_every);
}

TEST(Stimulus, EmptyFileFeedsNothing) {
  const Stimulus s = parse("");
  EXPECT_TRUE(s.inputs.empty());
  EXPECT_TRUE(s.interrupts.empty());
  // 0 is what an empty file leaves, and "interrupt every 0" is refused, so a file can never set 0
  // itself.
  EXPECT_EQ(0u, s.interrupt_every);
}

TEST(Stimulus, EveryRefusalNamesFileAndLine) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view text;
    const char* message;
  };
  // Line numbers count blank and comment lines, and a duplicate port is found by value, so "0a"
  // and "0A" clash.
  const Case cases[] = {
      {"in 05 11\nin 05 22\n", "prog.in:2: error: port 05 already has its values from line 1"},
      {"in 0a 11\n\nin 0A 22\n", "prog.in:3: error: port 0A already has its values from line 1"},
      {"interrupt every 0\n",
       "prog.in:1: error: 'interrupt every 0' would raise the interrupt at every cycle at once"},
      {"interrupt every 5\ninterrupt every 7\n",
       "prog.in:2: error: a second 'interrupt every'; the first is on line 1"},
      {"out 05 11\n", "prog.in:1: error: unknown entry 'out'; an entry is 'in' or 'interrupt'"},
      {"; fine\n05 11\n", "prog.in:2: error: unknown entry '05'; an entry is 'in' or 'interrupt'"},
      {"in\n", "prog.in:1: error: 'in' needs a port and at least one value"},
      {"in 05\n", "prog.in:1: error: 'in' needs a port and at least one value"},
      {"in 5 11\n", "prog.in:1: error: port '5' is not two hexadecimal digits"},
      {"in 0G 11\n", "prog.in:1: error: port '0G' is not two hexadecimal digits"},
      {"in 05 11 123\n", "prog.in:1: error: value '123' is not two hexadecimal digits"},
      {"in 05 11,22\n", "prog.in:1: error: value '11,22' is not two hexadecimal digits"},
      {"interrupt\n",
       "prog.in:1: error: 'interrupt' needs a cycle or 'every' and a number of cycles"},
      {"interrupt every\n", "prog.in:1: error: 'interrupt every' needs a number of cycles"},
      {"interrupt -4\n",
       "prog.in:1: error: '-4' is not a decimal number of cycles up to 1000000000000000000"},
      {"interrupt 0x10\n",
       "prog.in:1: error: '0x10' is not a decimal number of cycles up to 1000000000000000000"},
      {"interrupt 1000000000000000001\n",
       "prog.in:1: error: '1000000000000000001' is not a decimal number of cycles up to "
       "1000000000000000000"},
      {"interrupt every 99999999999999999999\n",
       "prog.in:1: error: '99999999999999999999' is not a decimal number of cycles up to "
       "1000000000000000000"},
      {"interrupt 10 20\n", "prog.in:1: error: unexpected '20' at the end of the line"},
      {"interrupt every 10 20\n", "prog.in:1: error: unexpected '20' at the end of the line"},
      {"in 05 11\0 22\n"sv, "prog.in:1: error: byte 0x00 does not belong in an entry"},
      {"; caf\xC3\xA9 is fine here\nin \xC3\xA9 11\n",
       "prog.in:2: error: byte 0xC3 does not belong in an entry"},
      {"interrupt\f5\n", "prog.in:1: error: byte 0x0C does not belong in an entry"},
  };
  // Every case must throw ReadError; reaching ADD_FAILURE means the text was accepted.
  for (const Case& c : cases) {
    try {
      parse(std::string(c.text));
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const image::ReadError& error) {
      EXPECT_EQ(c.message, error.message()) << c.text;
    }
  }
}

TEST(Stimulus, UnreadableFileHasNoLine) {
  rovan::testing::ScratchDir scratch;
  // Made inside the scratch folder, which ScratchDir made current.
  std::filesystem::create_directory("folder.in");
  for (const char* path : {"missing.in", "folder.in"}) {
    try {
      read_stimulus(path);
      ADD_FAILURE() << path;
    } catch (const image::ReadError& error) {
      EXPECT_EQ(0u, error.line);
      EXPECT_EQ(0u, error.message().rfind(std::string(path) + ": error: ", 0)) << error.message();
    }
  }
  // A device is no list of inputs: the null device of whichever system this is.
  const std::string device = std::filesystem::exists("/dev/null") ? "/dev/null" : "NUL";
  try {
    read_stimulus(device);
    ADD_FAILURE() << device;
  } catch (const image::ReadError& error) {
    EXPECT_EQ(device + ": error: cannot read: not a regular file", error.message());
  }
  // The same CRLF text also reads through the file path; at() throws if port 01 was lost.
  rovan::testing::write_file("prog.in", "in 01 02\r\ninterrupt 5\r\n");
  const Stimulus s = read_stimulus("prog.in");
  EXPECT_EQ((std::vector<std::uint8_t>{0x02}), s.inputs.at(0x01));
}

}  // namespace
}  // namespace rovan::sim
