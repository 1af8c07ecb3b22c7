/*
 * Runs the assembler's passes up to pass 3 on small RVN sources and checks how pass 3 assigns
 * addresses. It compares three outputs: the console text after the pass 3 heading, each record in
 * pass3.dat, and the labels.txt listing. Every run gets its own ScratchDir, console stream and
 * Run, so read_file sees only that run's files. The report tests fix the exact message text, which
 * second report a line still draws once it has a report, and the limits of 256 instruction words
 * and 1000 labels.
 */
#include "resolve/addresses.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "passes_fixture.h"

namespace rovan {
namespace {

using testing::crlf;
using testing::hex_text;
using testing::pass_record;
using testing::read_file;
using testing::run_passes;
using testing::ScratchDir;

// Pass 3 output starts at this heading; pass3_console cuts the console here, and the expected
// console texts are built with it as their prefix.
constexpr std::string_view kHeading = "\nPASS 3 - Resolving addresses and line labels\n\n";

// What labels.txt holds when no label entered the table: either the source has none, or the run
// stopped before any label line was taken.
const std::string kNoLabels = crlf({
    "No labels were specified in the RVN file.",
    "The use of line labels can make programs much easier to read and develop.",
    "Example.....",
    "                    CALL delay50         ;call delay subroutine",
    "                    .",
    "                    .",
    "                    .",
    "           delay50: LOAD s03,32          ;Delay loop repeated 50 times",
    "      inner_loop50: SUB s03,01",
    "                    JUMP NZ, inner_loop50",
    "                    RETURN",
});

// Lines on the console end in a bare "\n", while the files end each line in CRLF.
constexpr std::string_view kMemoryReport =
    "\nERROR - Program has exceeded available memory space of 256 instructions.\n"
    "        Ensure that any ADDRESS directives are not preventing program fitting,\n"
    "        or reduce the size of the RVN program.\n"
    "        For large tasks, consider using multiple ROVAN macros to share the\n"
    "        workload, or investigate block memory paging techniques.\n"
    "        ROVAN-II in the Ostrel-II architectures supports programs upto\n"
    "        1024 locations due to the larger block RAM.\n";

// The listing is a title, a blank line, then the caller's rows in table order; each row is already
// written as the two-digit address, two spaces and the label.
std::string labels_listing(std::initializer_list<std::string_view> rows) {
  return crlf({"Table of addresses and their specified labels.", ""}) + crlf(rows);
}

/// What pass 3 printed, from its heading on.
std::string pass3_console(const std::ostringstream& console) {
  const std::string text = console.str();
  const auto heading = text.find(kHeading);
  // When the heading is missing, the whole console is returned so that a failing comparison shows
  // everything that was printed.
  return heading == std::string::npos ? text : text.substr(heading);
}

// CONSTANT and NAMEREG take no word, so k and n share 01 after the LOAD at 00. ADDRESS 40 moves
// the counter, so skip and RETURN get 40 and the trailing end: gets 41.
TEST(AssignAddresses, LabelsTakeTheAddressOfTheNextInstruction) {
  ScratchDir scratch;
  std::ostringstream console;
  rovan::Run run(console);
  run_passes(run,
             crlf({"; head", "start: LOAD s0, 01", "k: CONSTANT one, 01", "n: NAMEREG s1, count",
                   "skip: ADDRESS 40 ; far", "RETURN", "end:"}),
             3);
  EXPECT_FALSE(run.error_flag);
  // The echo drops the space before a comment ("40 ; far" becomes "40; far"), and a label-only
  // line keeps a trailing space after its colon.
  EXPECT_EQ(std::string(kHeading) +
                "; head\n"
                "start: LOAD s0, 01\n"
                "k: CONSTANT one, 01\n"
                "n: NAMEREG s1, count\n"
                "skip: ADDRESS 40; far\n"
                "RETURN\n"
                "end: \n",
            pass3_console(console));
  // A pass 3 record holds address, label, mnemonic, two operands and comment; a comment-only line
  // still gets the current address.
  EXPECT_EQ(pass_record(PassFile::pass3, {"00", "", "", "", "", "; head"}) +
                pass_record(PassFile::pass3, {"00", "start", "LOAD", "s0", "01", ""}) +
                pass_record(PassFile::pass3, {"01", "k", "CONSTANT", "one", "01", ""}) +
                pass_record(PassFile::pass3, {"01", "n", "NAMEREG", "s1", "count", ""}) +
                pass_record(PassFile::pass3, {"40", "skip", "ADDRESS", "40", "", "; far"}) +
                pass_record(PassFile::pass3, {"40", "", "RETURN", "", "", ""}) +
                pass_record(PassFile::pass3, {"41", "end", "", "", "", ""}),
            read_file("pass3.dat"));
  EXPECT_EQ(labels_listing({"00  start", "01  k", "01  n", "40  skip", "41  end"}),
            read_file("labels.txt"));
}

// One failing source, with its expected pass 3 console text and its expected labels.txt.
struct ReportCase {
  std::vector<std::string> source;
  std::string console;  // pass 3 from its heading on
  std::string labels;
};

TEST(AssignAddresses, ReportsBackwardsSkipsAndDuplicateLabels) {
  const std::string backwards_skip_to_05 =
      "\nERROR - Use of ADDRESS 05 directive has caused\n"
      "        a backwards skip in the memory map.\n"
      "        Current address at this point is 11\n";
  // After the first report the later lines are never echoed. LOAD at 10 leaves the counter at 11,
  // so ADDRESS 05 is a skip backwards. The faulty label is still listed at 05. A repeated "again"
  // draws no duplicate report because it is not the table's first entry. A lower-case "address 3f"
  // is echoed upper-case, and ADDRESS 40 leaves the counter at 40, so 3F is behind it. Labels are
  // case sensitive, so only the third "loop" is a duplicate.
  const ReportCase cases[] = {
      {{"ADDRESS 10", "LOAD s0, 00", "back: ADDRESS 05", "RETURN"},
       "ADDRESS 10\nLOAD s0, 00\nback: ADDRESS 05\n" + backwards_skip_to_05,
       labels_listing({"05  back"})},
      // The label is compared with the first entry only once the skip has been reported.
      {{"top: ADDRESS 10", "LOAD s0, 00", "top: ADDRESS 05"},
       "top: ADDRESS 10\nLOAD s0, 00\ntop: ADDRESS 05\n" + backwards_skip_to_05 +
           "\nERROR - Duplicate label specified: top\n"
           "        All labels must be unique.\n",
       labels_listing({"10  top", "05  top"})},
      {{"first: LOAD s0, 00", "again: ADDRESS 10", "LOAD s0, 00", "again: ADDRESS 05"},
       "first: LOAD s0, 00\nagain: ADDRESS 10\nLOAD s0, 00\nagain: ADDRESS 05\n" +
           backwards_skip_to_05,
       labels_listing({"00  first", "10  again", "05  again"})},
      {{"ADDRESS 40", "address 3f", "RETURN"},
       "ADDRESS 40\nADDRESS 3F\n"
       "\nERROR - Use of ADDRESS 3F directive has caused\n"
       "        a backwards skip in the memory map.\n"
       "        Current address at this point is 40\n",
       kNoLabels},
      {{"loop: RETURN", "Loop: RETURN", "loop: RETURN", "RETURN"},
       "loop: RETURN\nLoop: RETURN\nloop: RETURN\n"
       "\nERROR - Duplicate label specified: loop\n"
       "        All labels must be unique.\n",
       labels_listing({"00  loop", "01  Loop", "02  loop"})},
  };
  for (const ReportCase& c : cases) {
    ScratchDir scratch;
    std::ostringstream console;
    rovan::Run run(console);
    run_passes(run, crlf(c.source), 3);
    // The first source line tags each failure so the case can be told apart.
    EXPECT_TRUE(run.error_flag) << c.source[0];
    EXPECT_EQ(std::string(kHeading) + c.console, pass3_console(console)) << c.source[0];
    EXPECT_EQ(c.labels, read_file("labels.txt")) << c.source[0];
  }
}

TEST(AssignAddresses, ABackwardsSkipStillWritesItsRecord) {
  ScratchDir scratch;
  std::ostringstream console;
  rovan::Run run(console);
  run_passes(run, crlf({"ADDRESS 10", "LOAD s0, 00", "back: ADDRESS 05", "RETURN"}), 3);
  // The reported line's record is written with the address it asked for, 05, and nothing follows
  // it.
  EXPECT_EQ(pass_record(PassFile::pass3, {"10", "", "ADDRESS", "10", "", ""}) +
                pass_record(PassFile::pass3, {"10", "", "LOAD", "s0", "00", ""}) +
                pass_record(PassFile::pass3, {"05", "back", "ADDRESS", "05", "", ""}),
            read_file("pass3.dat"));
}

/// "JUMP end", then enough LOADs to fill the memory with `instructions` words in all.
std::vector<std::string> program_of(int instructions) {
  // JUMP takes 00 and the LOADs take the rest; with 256 the last LOAD sits at FF.
  std::vector<std::string> lines = {"JUMP end"};
  for (int i = 1; i < instructions; ++i)
    lines.push_back("LOAD s0, 01");
  return lines;
}

TEST(AssignAddresses, AcceptsExactly256Instructions) {
  ScratchDir scratch;
  std::ostringstream console;
  rovan::Run run(console);
  // The label and comment lines after the 256th word take no word and draw no report; both are
  // recorded at FF.
  std::vector<std::string> lines = program_of(256);
  lines.push_back("end:");
  lines.push_back("; after the last word");
  run_passes(run, crlf(lines), 4);
  EXPECT_FALSE(run.error_flag);

  std::string pass3 = pass_record(PassFile::pass3, {"00", "", "JUMP", "end", "", ""});
  for (int address = 1; address < 256; ++address)
    pass3 += pass_record(PassFile::pass3, {hex_text(address, 2), "", "LOAD", "s0", "01", ""});
  pass3 += pass_record(PassFile::pass3, {"FF", "end", "", "", "", ""});
  pass3 += pass_record(PassFile::pass3, {"FF", "", "", "", "", "; after the last word"});
  EXPECT_EQ(pass3, read_file("pass3.dat"));
  EXPECT_EQ(labels_listing({"FF  end"}), read_file("labels.txt"));
  // Pass 4 resolves the target "end" to FF in the JUMP record, which has eight fields.
  EXPECT_TRUE(read_file("pass4.dat")
                  .starts_with(testing::pass_record(PassFile::pass4,
                                                    {"00", "", "JUMP", "end", "FF", "", "", ""})));
}

// In each case the refused line's record is never written, so pass3.dat ends at the 256th word.
// labels.txt stays the no-labels text, even when the refused line carries the label "over".
TEST(AssignAddresses, RefusesTheLineAfterAFullMemory) {
  // Directives count here as well, although they take no word.
  for (const char* line :
       {"over: RETURN", "CONSTANT max, 01", "NAMEREG s0, x", "ADDRESS FF", "over: ADDRESS FF"}) {
    ScratchDir scratch;
    std::ostringstream console;
    rovan::Run run(console);
    std::vector<std::string> lines = program_of(256);
    lines.push_back(line);
    lines.push_back("RETURN");
    run_passes(run, crlf(lines), 3);
    EXPECT_TRUE(run.error_flag) << line;

    const std::string pass2_echo_of_line = std::string(line) + "\n";
    // The console ends with the last LOAD's echo, the refused line's echo and the memory report;
    // the RETURN after it is never echoed.
    EXPECT_TRUE(
        console.str().ends_with("LOAD s0, 01\n" + pass2_echo_of_line + std::string(kMemoryReport)))
        << line;
    std::string pass3 = pass_record(PassFile::pass3, {"00", "", "JUMP", "end", "", ""});
    for (int address = 1; address < 256; ++address)
      pass3 += pass_record(PassFile::pass3, {hex_text(address, 2), "", "LOAD", "s0", "01", ""});
    EXPECT_EQ(pass3, read_file("pass3.dat")) << line;
    EXPECT_EQ(kNoLabels, read_file("labels.txt")) << line;
  }
}

TEST(AssignAddresses, HoldsExactly1000Labels) {
  std::vector<std::string> lines;
  std::string listing = crlf({"Table of addresses and their specified labels.", ""});
  for (int i = 1; i <= 1000; ++i) {
    // Every label is on its own label-only line, so all 1000 labels are at 00.
    lines.push_back("l" + std::to_string(i) + ":");
    listing += "00  l" + std::to_string(i) + "\r\n";
  }
  {
    ScratchDir scratch;
    std::ostringstream console;
    rovan::Run run(console);
    run_passes(run, crlf(lines), 3);
    EXPECT_FALSE(run.error_flag);
    EXPECT_EQ(listing, read_file("labels.txt"));
  }
  // The count is printed with a space on each side, making two spaces in all, and must match
  // exactly.
  const std::string too_many =
      "\nERROR - RVN file contains too many labels.\n"
      "        Assembler supports a maximum of  1000  labels.\n";
  struct Case {
    std::string label;
    std::string report;
  };
  // l1 repeats the table's first entry, so it draws the duplicate report as well. l2 repeats the
  // second entry and draws only the limit report.
  const Case cases[] = {
      {"l1001", too_many},
      // The line has a report already, so the duplicate test looks at the first label only.
      {"l1", too_many + "\nERROR - Duplicate label specified: l1\n"
                        "        All labels must be unique.\n"},
      {"l2", too_many},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    std::ostringstream console;
    rovan::Run run(console);
    std::vector<std::string> more = lines;
    more.push_back(c.label + ": RETURN");
    more.push_back("RETURN");
    run_passes(run, crlf(more), 3);
    EXPECT_TRUE(run.error_flag);
    EXPECT_TRUE(console.str().ends_with("l1000: \n" + c.label + ": RETURN\n" + c.report))
        << c.label;
    // The 1001st label is not added, so the listing still ends at l1000.
    EXPECT_EQ(listing, read_file("labels.txt")) << c.label;
    // The refused line still gets its pass 3 record at 00; the RETURN after it gets none.
    EXPECT_TRUE(read_file("pass3.dat")
                    .ends_with(pass_record(PassFile::pass3, {"00", "l1000", "", "", "", ""}) +
                               pass_record(PassFile::pass3, {"00", c.label, "RETURN", "", "", ""})))
        << c.label;
  }
}

}  // namespace
}  // namespace rovan
