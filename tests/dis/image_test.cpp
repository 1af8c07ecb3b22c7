// Reading memory images and labels listings, and every way they can be refused.

#include "image/image.h"

#include <gtest/gtest.h>

#include <string>

#include "image/labels.h"
#include "read_errors.h"
#include "support/scratch.h"

namespace rovan::image {
namespace {

using rovan::testing::ScratchDir;
using rovan::testing::write_file;

// Joins count copies of line. A count of zero or less gives an empty string.
std::string repeated(std::string_view line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += line;
  return text;
}

/// Words 0 to 3 set, the rest 0000.
Words first_four(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  // Words{} starts every word at 0000, so only the four given words differ from an empty image.
  Words words{};
  words[0] = a;
  words[1] = b;
  words[2] = c;
  words[3] = d;
  return words;
}

TEST(ReadImage, EachFormatInAnyCaseWithEitherLineEnd) {
  ScratchDir scratch;
  const Words expected = first_four(0x0101, 0xC300, 0xffff, 0x000A);
  struct Case {
    const char* name;
    const char* bytes;
  };
  // All eight cases must yield the same four words. The extension matches in any case, lines may
  // end in CR LF or LF, the last line may lack its end, and trailing empty or blank lines hold
  // nothing. A .dec line allows blanks and tabs around the number. A .coe file skips ';' comment
  // lines and the radix setting, and it takes words of one to four digits, such as 101 and A, up
  // to the ';' that ends the vector.
  const Case cases[] = {
      {"p.hex", "0101\r\nC300\nffff\r\n000A"},
      {"P.HEX", "0101\r\nC300\r\nFFFF\r\n000A\r\n"},
      {"p.dec", " 257 \r\n49920\n\t65535\t\r\n 10 \r\n"},
      {"p.Dec", "257\n49920\n65535\n10"},
      // Empty lines that an editor leaves at the end hold no word.
      {"p.HeX", "0101\nC300\nffff\n000A\n\n\n"},
      {"p.dec", "257\r\n49920\r\n65535\r\n10\r\n \r\n\t\r\n"},
      {"p.coe",
       "; a = sign in a comment\r\nmemory_initialization_radix=16;\r\n"
       "memory_initialization_vector=\r\n0101, C300,\r\nffff ,a;\r\n"},
      {"p.COE", "memory_initialization_vector=101,C300,\n  FFFF,\tA ;\n\n"},
  };
  for (const Case& c : cases) {
    write_file(c.name, c.bytes);
    // The outer check expects no refusal message, so a failing case shows what was refused rather
    // than only a wrong image.
    EXPECT_EQ("", error_of([&] { EXPECT_EQ(expected, read_image(c.name)) << c.name; })) << c.name;
  }
}

TEST(ReadImage, FullImages) {
  ScratchDir scratch;
  Words expected{};
  for (std::size_t i = 0; i < expected.size(); ++i)
    expected[i] = static_cast<std::uint16_t>(i * 0x0101 + 1);
  std::string hex;
  std::string dec;
  std::string coe = "memory_initialization_radix=16;\r\nmemory_initialization_vector=\r\n";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Room for four digits and the terminating zero.
    char word[8];
    std::snprintf(word, sizeof word, "%04X", expected[i]);
    hex += std::string(word) + "\r\n";
    dec += " " + std::to_string(expected[i]) + " \r\n";
    coe += word;
    // The last word closes the vector with ';'. Every sixteenth word ends its line with ',', and
    // each of the rest is followed by ', '.
    coe += i == 255 ? ";\r\n" : i % 16 == 15 ? ",\r\n" : ", ";
  }
  write_file("full.hex", hex);
  write_file("full.dec", dec);
  write_file("full.coe", coe);
  EXPECT_EQ(expected, read_image("full.hex"));
  EXPECT_EQ(expected, read_image("full.dec"));
  EXPECT_EQ(expected, read_image("full.coe"));
}

TEST(ReadImage, VhdBlocksInFileOrderHighestAddressFirst) {
  ScratchDir scratch;
  // Block 00 holds 0001 at address 0 and 000F at address 15; block 01 holds 1234 at address 16;
  // block 0F holds FFFF at address 255. Shorter and longer runs of digits are not blocks.
  std::string block00;
  // Counting down writes word 15 first, so the block reads 000F, 000E and so on down to 0000, and
  // its last four digits are address 0.
  for (int k = 15; k >= 0; --k) {
    char word[8];
    std::snprintf(word, sizeof word, "%04X", k);
    block00 += word;
  }
  // The final digit turns word 0 from 0000 into 0001, which is why expected[0] is set to 1 after
  // the loop.
  block00[63] = '1';
  const std::string zeros(64, '0');
  std::string text = "-- 64 digits: " + std::string(63, 'a') + " and " + std::string(65, 'b') +
                     "\r\nentity deadbeef is\r\n";
  text += "  0 => X\"" + block00 + "\",\r\n";
  // Block 1 ends in 1234, so its lowest address, 16, holds 0x1234 and its other fifteen words stay
  // 0000.
  text += "  1 => X\"" + zeros.substr(4) + "1234\",\n";
  // Blocks 2 to 14 are thirteen all-zero blocks, bringing the count to 15 before the last.
  for (int n = 2; n < 15; ++n)
    text += "  X\"" + zeros + "\",\r\n";
  // The sixteenth block begins with ffff, which lands at its highest address, 255.
  text += "  X\"ffff" + zeros.substr(4) + "\");\r\nend;\r\n";
  write_file("rom.VHD", text);
  Words expected{};
  for (int i = 1; i < 16; ++i)
    expected[i] = static_cast<std::uint16_t>(i);
  expected[0] = 1;
  expected[16] = 0x1234;
  expected[255] = 0xFFFF;
  EXPECT_EQ(expected, read_image("rom.VHD"));
}

// An empty .hex file is not refused. It reads as 256 words of 0000.
TEST(ReadImage, EmptyHexFileIsAllEmptyWords) {
  ScratchDir scratch;
  write_file("empty.hex", "");
  EXPECT_EQ(Words{}, read_image("empty.hex"));
}

TEST(ReadImage, EveryRefusal) {
  ScratchDir scratch;
  // Sixteen blocks of 64 zeros make a complete program memory of 256 words, the base for the
  // 17th-block case.
  const std::string vhd_blocks = repeated("X\"" + std::string(64, '0') + "\"\n", 16);
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // Each message names the file and, where one line is at fault, its line number. Trailing empty
  // lines are accepted, but an empty line followed by a word is refused at its own line. A second
  // CR is refused as byte 0x0D, and the 257th word is refused on its line. An overlong decimal is
  // shown by its first 20 digits and '...'. A .coe refusal points at the line of the first wrong
  // character.
  const Case cases[] = {
      {"p.hex", "0000\r\n12G4\r\n", "p.hex:2: error: 'G' is not a hexadecimal digit"},
      {"p.hex", "0000\n 0000\n", "p.hex:2: error: a blank is not a hexadecimal digit"},
      {"p.hex", "000\n", "p.hex:1: error: a word has four hexadecimal digits, not 3"},
      {"p.hex", "00000\n", "p.hex:1: error: a word has four hexadecimal digits, not 5"},
      {"p.hex", "0000\n\n0000\n",
       "p.hex:2: error: empty line where a word of four hexadecimal digits belongs"},
      {"p.hex", "0000\r\n\r\n\r\n0000\r\n\r\n",
       "p.hex:2: error: empty line where a word of four hexadecimal digits belongs"},
      {"p.hex", "0000\r\r\n", "p.hex:1: error: byte 0x0D is not a hexadecimal digit"},
      {"p.hex", repeated("0000\r\n", 257), "p.hex:257: error: more than 256 words"},
      {"p.dec", " 1 \n -1 \n", "p.dec:2: error: '-' is not a decimal digit"},
      {"p.dec", "65536\n", "p.dec:1: error: word 65536 is out of range (0 to 65535)"},
      {"p.dec", "123456789012345678901234\n",
       "p.dec:1: error: word 12345678901234567890... is out of range (0 to 65535)"},
      {"p.dec", "1\n   \n2\n", "p.dec:2: error: empty line where a decimal word belongs"},
      {"p.dec", "1 2\n", "p.dec:1: error: a blank is not a decimal digit"},
      {"p.dec", repeated(" 0 \r\n", 257), "p.dec:257: error: more than 256 words"},
      {"p.coe", "radix:16;\nvector:\n0000;\n",
       "p.coe: error: no '=' in the file, so no data vector"},
      {"p.coe", "v=\n0000, 0001\n", "p.coe:2: error: the data vector ends without ';'"},
      {"p.coe", "v=\n0000,\n0001,\n", "p.coe:3: error: the data vector ends without ';'"},
      {"p.coe", "v=\n0000, 0001,;\n", "p.coe:2: error: ';' where a hexadecimal word belongs"},
      {"p.coe", "v=\n0000 0001;\n", "p.coe:2: error: '0' where ',' or ';' belongs"},
      {"p.coe", "v=\n0000,\n00G1;\n", "p.coe:3: error: 'G' where ',' or ';' belongs"},
      {"p.coe", "v=\n0000,,0001;\n", "p.coe:2: error: ',' where a hexadecimal word belongs"},
      {"p.coe", "v=\n0000,\n10000;\n", "p.coe:3: error: word 10000 is out of range (0000 to FFFF)"},
      {"p.coe", "v=\n0000;\nend\n", "p.coe:3: error: 'e' after the ';' that ends the data vector"},
      {"p.coe", "v=" + repeated("0,\n", 256) + "0;", "p.coe:257: error: more than 256 words"},
      {"p.vhd", "entity rom is\nend;\n",
       "p.vhd: error: no block of 64 hexadecimal digits, so no program memory"},
      {"p.vhd", "X\"" + std::string(60, '0') + "8080\"\n",
       "p.vhd: error: 1 blocks of 64 hexadecimal digits found, where program memory has 16"},
      // An underscore is valid inside a VHDL bit string, but such a block is not one of ours.
      {"p.vhd",
       repeated("X\"" + std::string(64, '0') + "\"\n", 7) + "X\"" + std::string(32, '0') + "_" +
           std::string(32, '0') + "\"\n" + repeated("X\"" + std::string(64, '0') + "\"\n", 8),
       "p.vhd: error: 15 blocks of 64 hexadecimal digits found, where program memory has 16"},
      {"p.vhd", vhd_blocks + "-- again\nX\"" + std::string(64, '1') + "\"\n",
       "p.vhd:18: error: a 17th block of 64 hexadecimal digits: more than 256 words"},
      {"p.bin", "0000\n",
       "p.bin: error: not a memory image: the name ends in none of .hex, .dec, .coe, .vhd"},
      {"hex", "0000\n",
       "hex: error: not a memory image: the name ends in none of .hex, .dec, .coe, .vhd"},
  };
  // Every case rewrites the same file name, so each case reads only its own bytes. The bytes are
  // printed on failure because the names repeat.
  for (const Case& c : cases) {
    write_file(c.name, c.bytes);
    EXPECT_EQ(c.message, error_of([&] { read_image(c.name); })) << c.bytes;
  }
}

TEST(ReadImage, AFolderWithADotGivesNoExtension) {
  ScratchDir scratch;
  // The extension comes from the last path component only, so the dot in the folder name gives
  // "image" none.
  std::filesystem::create_directory("dir.hex");
  write_file("dir.hex/image", "0000\n");
  EXPECT_EQ(
      "dir.hex/image: error: not a memory image: the name ends in none of .hex, .dec, .coe, .vhd",
      error_of([] { read_image("dir.hex/image"); }));
}

TEST(ReadLabels, TheListingOfARunWithLabels) {
  ScratchDir scratch;
  // The heading, an empty line, then lines of two upper-case hexadecimal digits, two blanks and a
  // name. Names come back in file order, including two at 04 that differ only in case.
  write_file("labels.txt",
             "Table of addresses and their specified labels.\r\n\r\n00  start\r\n04  main_loop\r\n"
             "04  Main_Loop\r\nFF  isr_9\r\n");
  const std::vector<Label> labels = read_labels("labels.txt");
  ASSERT_EQ(4U, labels.size());
  EXPECT_EQ("start", labels[0].name);
  EXPECT_EQ(0x00, labels[0].address);
  EXPECT_EQ("main_loop", labels[1].name);
  EXPECT_EQ(0x04, labels[1].address);
  EXPECT_EQ("Main_Loop", labels[2].name);
  EXPECT_EQ(0x04, labels[2].address);
  EXPECT_EQ("isr_9", labels[3].name);
  EXPECT_EQ(0xFF, labels[3].address);
}

// This is the listing written when the source has no labels. read_labels accepts it only line for
// line, as the refusals below show.
const char* const kNoLabelsListing =
    "No labels were specified in the RVN file.\r\n"
    "The use of line labels can make programs much easier to read and develop.\r\n"
    "Example.....\r\n"
    "                    CALL delay50         ;call delay subroutine\r\n"
    "                    .\r\n"
    "                    .\r\n"
    "                    .\r\n"
    "           delay50: LOAD s03,32          ;Delay loop repeated 50 times\r\n"
    "      inner_loop50: SUB s03,01\r\n"
    "                    JUMP NZ, inner_loop50\r\n"
    "                    RETURN\r\n";

TEST(ReadLabels, TheListingOfARunWithoutLabelsHasNone) {
  ScratchDir scratch;
  write_file("labels.txt", kNoLabelsListing);
  // A listing without labels yields an empty list rather than a refusal.
  EXPECT_TRUE(read_labels("labels.txt").empty());
}

TEST(ReadLabels, EveryRefusal) {
  ScratchDir scratch;
  const std::string heading = "Table of addresses and their specified labels.\r\n\r\n";
  struct Case {
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"", "l.txt: error: not a labels listing of rovan: the file is empty"},
      {"0000\r\n",
       "l.txt:1: error: not a labels listing of rovan: the first line is neither \"Table of "
       "addresses and their specified labels.\" nor \"No labels were specified in the RVN file.\""},
      {"Table of addresses and their specified labels.\r\n00  start\r\n",
       "l.txt:2: error: not a labels listing of rovan: an empty line must follow the heading"},
      {heading, "l.txt:2: error: not a labels listing of rovan: no label follows the heading"},
      {heading + "00  start\r\n0a  loop\r\n",
       "l.txt:4: error: not a labels listing of rovan: expected two hexadecimal digits, two "
       "blanks and a label"},
      {heading + "00  start\r\n01  fA\r\n",
       "l.txt:4: error: not a labels listing of rovan: a label that reads as a hexadecimal "
       "number"},
      {heading + "00 start\r\n",
       "l.txt:3: error: not a labels listing of rovan: expected two hexadecimal digits, two "
       "blanks and a label"},
      {heading + "00  start:\r\n",
       "l.txt:3: error: not a labels listing of rovan: expected two hexadecimal digits, two "
       "blanks and a label"},
      {heading + "00  start\r\n\r\n",
       "l.txt:4: error: not a labels listing of rovan: expected two hexadecimal digits, two "
       "blanks and a label"},
      {std::string(kNoLabelsListing) + "00  start\r\n",
       "l.txt:12: error: not a labels listing of rovan: a line after the example of a source "
       "without labels"},
      {"No labels were specified in the RVN file.\r\nExample.....\r\n",
       "l.txt:2: error: not a labels listing of rovan: this line differs from the example of a "
       "source without labels"},
      {heading + repeated("00  a_label\r\n", 1000) + "00  one_more\r\n",
       "l.txt:1003: error: not a labels listing of rovan: more than 1000 labels, the most the "
       "assembler holds"},
      // The longest line the assembler reads must hold the label and a JUMP to it.
      {heading + "00  " + std::string(kLongestName + 1, 'a') + "\r\n",
       "l.txt:3: error: not a labels listing of rovan: a label longer than the assembler reads"},
      {"No labels were specified in the RVN file.\r\n",
       "l.txt:1: error: not a labels listing of rovan: the example of a source without labels "
       "ends early"},
  };
  for (const Case& c : cases) {
    write_file("l.txt", c.bytes);
    EXPECT_EQ(c.message, error_of([] { read_labels("l.txt"); })) << c.bytes;
  }
  // A missing file is refused with the system's reason for the failed open and no line number.
  EXPECT_EQ("none.txt: error: cannot open: No such file or directory",
            error_of([] { read_labels("none.txt"); }));
}

}  // namespace
}  // namespace rovan::image
