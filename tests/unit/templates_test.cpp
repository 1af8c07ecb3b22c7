/*
 * Checks passes 7 and 8, which fill a template read from the current folder with the output's name
 * and the memory image, and with pass 9 compares all four outputs to golden files. Each test runs
 * name_files and fills run.memory before a pass. Failures are caught with failure_of, and trap
 * turns one into the run's closing report. The coefficient pass copies non-empty template lines up
 * to the end byte, filling the first {name} of each, then writes 16 rows of 16 words. The VHDL
 * pass copies only what follows the {begin template} line and fills one block placeholder per
 * line.
 */
#include "emit/templates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "app/run_control.h"
#include "app/trap.h"
#include "emit/word_lists.h"
#include "model/failure.h"
#include "model/run.h"
#include "model/text.h"
#include "support/scratch.h"

namespace rovan {
namespace {

namespace fs = std::filesystem;
using testing::crlf;
using testing::failure_of;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

/// A few words at the start and one placed further on, as after an ADDRESS directive.
void store_small_program(MemoryImage& memory) {
  // Word 0x11 lies in the second block of sixteen words (addresses 16 to 31) and so in the second
  // coefficient row.
  store_word(memory, 0x00, 0x00FF);
  store_word(memory, 0x01, 0x0100);
  store_word(memory, 0x02, 0xFFFF);
  store_word(memory, 0x03, 0x9A7C);
  store_word(memory, 0x11, 0x1234);
}

// Each word takes four hex digits, so zero_digits(12) is 48 zeros.
std::string zero_digits(std::size_t words) {
  return std::string(4 * words, '0');
}

/// Words 15 down to 0, then 31 down to 16, of the small program.
const std::string kSmallBlock0 = zero_digits(12) + "9A7C" + "FFFF" + "0100" + "00FF";
const std::string kSmallBlock1 = zero_digits(14) + "1234" + "0000";

// One coefficient row of sixteen zero words, without the separator that ends it.
const std::string kZeroRow =
    "0000, 0000, 0000, 0000, 0000, 0000, 0000, 0000, "
    "0000, 0000, 0000, 0000, 0000, 0000, 0000, 0000";

TEST(CoefficientFile, CopiesNonEmptyTemplateLinesThenSixteenRows) {
  ScratchDir scratch;
  write_file("ROM_form.coe",
             "; {name} words {name}\r\n"  // only the first marker is replaced
             "\r\n"
             "   \r\n"  // blanks only: not empty, so copied
             "memory_initialization_radix=16;\n"
             "\tno marker here\r"
             "{name}{name}\r\n"
             "memory_initialization_vector=\x1a; never read\r\n");
  std::ostringstream console;
  rovan::Run run(console);
  name_files(run, "prog");
  store_small_program(run.memory);

  write_coefficient_file(run);

  EXPECT_EQ("\nPASS 7 - Writing coefficient file 'prog.coe'.\n\n", console.str());
  EXPECT_EQ(FileKind::coe, run.file_kind);
  // Empty lines are dropped, while blanks-only and tab lines are kept. A lone \r ends a line, and
  // the end-byte line is copied up to the byte. Every output line ends in \r\n, and rows list
  // words lowest address first.
  std::string expected = crlf({
      "; prog words {name}",
      "   ",
      "memory_initialization_radix=16;",
      "\tno marker here",
      "prog{name}",
      "memory_initialization_vector=",
      "00FF, 0100, FFFF, 9A7C, 0000, 0000, 0000, 0000, "
      "0000, 0000, 0000, 0000, 0000, 0000, 0000, 0000,",
      "0000, 1234, 0000, 0000, 0000, 0000, 0000, 0000, "
      "0000, 0000, 0000, 0000, 0000, 0000, 0000, 0000,",
  });
  // Rows 0 and 1 hold the program. Rows 2 to 14 are zeros ending in a comma, and row 15 ends in a
  // semicolon: 16 rows of 16 words, 256 in all.
  for (int row = 2; row < 15; ++row)
    expected += kZeroRow + ",\r\n";
  expected += kZeroRow + ";\r\n";
  EXPECT_EQ(expected, read_file("prog.coe"));
}

TEST(VhdlFile, CopiesAfterTheBeginLineAndPoursTheFirstPlaceholderOfALine) {
  ScratchDir scratch;
  // Everything up to and including the begin line is dropped, markers and all. After it, the first
  // {name} on a line becomes the file name, then the first other braces are filled with a block:
  // '{rom_00}' and '{}' with block 0, '{1}' with block 1.
  write_file("ROM_form.vhd",
             "-- {name}: X\"{rom_00}\" stays in the preamble\r\n"
             "\r\n"
             "  {begin template} {name}\r\n"
             "entity {name} is\r\n"
             "\r\n"
             "  \t \r\n"
             "{name}: X\"{rom_00}\", X\"{rom_01}\"\n"
             "lone { here\r"
             "lone } here\r\n"
             "{name} {\r\n"
             "empty {} name\r\n"
             "short {1}\r\n"
             "end {name};");  // no line end: the last character stays
  std::ostringstream console;
  rovan::Run run(console);
  name_files(run, "prog");
  store_small_program(run.memory);

  write_vhdl_file(run);

  EXPECT_EQ("\nPASS 8 - Writing VHDL memory definition file 'prog.vhd'.\n\n", console.str());
  EXPECT_EQ(FileKind::vhd, run.file_kind);
  // A block is 64 digits running from word 15 down to word 0, so block 0 ends in 00FF.
  EXPECT_EQ(crlf({
                "entity prog is",
                "  \t ",
                "prog: X\"" + kSmallBlock0 + "\", X\"{rom_01}\"",
                "lone { here",
                "lone } here",
                "prog {",
                "empty " + kSmallBlock0 + " name",
                "short " + kSmallBlock1,
                "end prog;",
            }),
            read_file("prog.vhd"));
}

// With no begin line nothing is copied, no failure is raised, and the output reads back empty.
TEST(VhdlFile, TemplateWithoutBeginLineGivesAnEmptyFile) {
  ScratchDir scratch;
  write_file("ROM_form.vhd", crlf({"entity {name} is", "  X\"{rom_00}\"", "end;"}));
  std::ostringstream console;
  rovan::Run run(console);
  name_files(run, "prog");

  write_vhdl_file(run);

  EXPECT_EQ("", read_file("prog.vhd"));
}

TEST(TemplateOutputs, FullMemoryInAFolderMatchesGoldenFiles) {
  const fs::path golden = fs::path(ROVAN_UNIT_DATA_DIR) / "emit_full";
  ScratchDir scratch;
  fs::copy_file(golden / "ROM_form.coe", "ROM_form.coe");
  fs::copy_file(golden / "ROM_form.vhd", "ROM_form.vhd");
  fs::create_directory("work");
  std::ostringstream console;
  rovan::Run run(console);
  // The source name carries a folder, so outputs go into work while the templates are still read
  // from the current folder.
  name_files(run, "work/full");
  // Word k is k and 255 - k as two-digit pairs: every word differs, and so do its two bytes.
  for (int k = 0; k < kMemorySize; ++k)
    store_word(run.memory, k, static_cast<std::uint16_t>(k << 8 | (255 - k)));

  // Worked values: k = 1 stores 0x01FE and k = 255 stores 0xFF00.
  write_coefficient_file(run);
  write_vhdl_file(run);
  write_word_lists(run);

  EXPECT_EQ(
      "\nPASS 7 - Writing coefficient file 'work/full.coe'.\n\n"
      "\nPASS 8 - Writing VHDL memory definition file 'work/full.vhd'.\n\n"
      "\nPASS 9 - Writing memory definition files\n'work/full.hex' and 'work/full.dec'.\n\n",
      console.str());
  for (const char* name : {"full.coe", "full.vhd", "full.hex", "full.dec"})
    EXPECT_EQ(read_file(golden / name), read_file(fs::path("work") / name)) << name;
  // Afterwards the current folder holds nothing new, because every output went into work.
  EXPECT_EQ(std::set<fs::path>({"ROM_form.coe", "ROM_form.vhd", "work"}), [] {
    std::set<fs::path> names;
    for (const auto& entry : fs::directory_iterator("."))
      names.insert(entry.path().filename());
    return names;
  }()) << "templates are read from the current folder, outputs land beside the source";
}

// A placeholder that cannot name a block ends the run; the lines before it stay written.
TEST(VhdlFile, PlaceholderThatNamesNoBlockIsFatal) {
  struct Case {
    const char* line;
    int failure;
  };
  // Every case but the last fails with kOutOfLimits. In the last one the closing brace comes
  // before the opening one, so it fails in the text handling instead.
  const Case cases[] = {
      {"X\"{rom_10}\"", kOutOfLimits},  // block 16 lies past address 255
      {"X\"{FF}\"", kOutOfLimits},
      {"X\"{rom_0g}\"", kOutOfLimits},  // not hexadecimal digits
      {"X\"{rom_0f}\"", kOutOfLimits},  // lower case is not taken for upper case
      {"X\"{x}\"", kOutOfLimits},
      {"X\"{ 0}\"", kOutOfLimits},
      {"-- {name} {name}", kOutOfLimits},      // the second name marker reads as a placeholder
      {"} X\"{rom_00}\"", kBadTextOperation},  // the braces enclose nothing
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    // The line before the bad one is filled and written, but neither the bad line nor 'never
    // written' is. The output keeps only what came before the failure.
    write_file("ROM_form.vhd",
               crlf({"{begin template}", "kept {rom_00}", c.line, "never written"}));
    std::ostringstream console;
    rovan::Run run(console);
    name_files(run, "prog");
    store_small_program(run.memory);
    EXPECT_EQ(c.failure, failure_of([&] { write_vhdl_file(run); })) << c.line;
    EXPECT_EQ(crlf({"kept " + kSmallBlock0}), read_file("prog.vhd")) << c.line;
  }
}

// Pairs each template pass with its template, its output and the kind it records in run.file_kind,
// so one loop tests both passes.
struct TemplatePass {
  const char* template_name;
  void (*pass)(Run&);
  const char* output;
  FileKind kind;
};

const TemplatePass kTemplatePasses[] = {
    {"ROM_form.coe", write_coefficient_file, "prog.coe", FileKind::coe},
    {"ROM_form.vhd", write_vhdl_file, "prog.vhd", FileKind::vhd},
};

TEST(TemplateOutputs, MissingTemplateIsNotFoundAndCreatesNoOutput) {
  for (const TemplatePass& p : kTemplatePasses) {
    ScratchDir scratch;
    std::ostringstream console;
    rovan::Run run(console);
    name_files(run, "prog");
    // A missing template fails with kFileNotFound, the kind is still recorded, and no output file
    // appears.
    EXPECT_EQ(kFileNotFound, failure_of([&] { p.pass(run); })) << p.template_name;
    EXPECT_EQ(p.kind, run.file_kind) << p.template_name;
    EXPECT_FALSE(fs::exists(p.output)) << p.template_name;
  }
}

TEST(TemplateOutputs, EmptyTemplateIsReadPastEndAndLeavesAnEmptyOutput) {
  // The second form holds nothing before its end byte.
  for (const char* bytes : {"", "\x1a{begin template}\r\n"}) {
    for (const TemplatePass& p : kTemplatePasses) {
      ScratchDir scratch;
      write_file(p.template_name, bytes);
      std::ostringstream console;
      rovan::Run run(console);
      name_files(run, "prog");
      // An empty template and one whose end byte comes first both fail with kReadPastEnd, and the
      // output then reads back empty.
      EXPECT_EQ(kReadPastEnd, failure_of([&] { p.pass(run); })) << p.template_name;
      EXPECT_EQ("", read_file(p.output)) << p.template_name;
    }
  }
}

// trap turns the failure into the error report, the closing line and kExitFailure. The report says
// what the missing template is used for.
TEST(TemplateOutputs, MissingCoefficientTemplateEndsTheRunWithItsReport) {
  ScratchDir scratch;
  std::ostringstream console;
  rovan::Run run(console);
  name_files(run, "prog");
  const int failure = failure_of([&] { write_coefficient_file(run); });
  ASSERT_EQ(kFileNotFound, failure);
  EXPECT_EQ(kExitFailure, trap(run, failure));
  EXPECT_EQ(
      "\nPASS 7 - Writing coefficient file 'prog.coe'.\n\n"
      "\n"
      "ERROR - Could not locate file called 'ROM_form.coe'.\n"
      "        Please make this file avaialble to ROVAN.\n"
      "        ROM_form.coe is used to define the header\n"
      "        information for a Fabrikon cofficient file.\n"
      "\n"
      "\nROVAN complete.\n\n",
      console.str());
}

TEST(TemplateOutputs, MissingVhdlTemplateLeavesTheCoefficientFileComplete) {
  ScratchDir scratch;
  write_file("ROM_form.coe", crlf({"memory_initialization_vector="}));
  std::ostringstream console;
  rovan::Run run(console);
  name_files(run, "prog");
  const int failure = failure_of([&] {
    write_coefficient_file(run);
    write_vhdl_file(run);
    write_word_lists(run);
  });
  ASSERT_EQ(kFileNotFound, failure);
  EXPECT_EQ(kExitFailure, trap(run, failure));
  EXPECT_EQ(
      "\nPASS 7 - Writing coefficient file 'prog.coe'.\n\n"
      "\nPASS 8 - Writing VHDL memory definition file 'prog.vhd'.\n\n"
      "\n"
      "ERROR - Could not locate file called 'ROM_form.vhd'.\n"
      "        Please make this file avaialble to ROVAN.\n"
      "        ROM_form.vhd is used to define the program\n"
      "        memory in VHDL. It can be used for sytnthesis\n"
      "        and simulation.\n"
      "\n"
      "\nROVAN complete.\n\n",
      console.str());
  // Memory was never filled, so all sixteen rows after the template's one line are zeros.
  std::string rows;
  for (int row = 0; row < 15; ++row)
    rows += kZeroRow + ",\r\n";
  EXPECT_EQ(crlf({"memory_initialization_vector="}) + rows + kZeroRow + ";\r\n",
            read_file("prog.coe"));
  EXPECT_FALSE(fs::exists("prog.vhd"));
  EXPECT_FALSE(fs::exists("prog.hex"));
  EXPECT_FALSE(fs::exists("prog.dec"));
}

}  // namespace
}  // namespace rovan
