// rovan-dis as a command: options, messages on standard error and exit statuses.

#include <gtest/gtest.h>

#include <string>

#include "processes.h"
#include "support/scratch.h"

namespace rovan::testing {
namespace {

TEST(DisTool, EachEndingHasItsMessageAndStatus) {
  struct Case {
    const char* arguments;
    int status;
    const char* err;
  };
  // The refusals the two tools share are in tests/tools; these are the disassembler's own.
  const Case cases[] = {
      {"--labels=p.hex -xq p.hex", 2, "rovan-dis: unknown option '-x'\nTry 'rovan-dis --help'.\n"},
      {"p.txt", 2,
       "p.txt: error: not a memory image: the name ends in none of .hex, .dec, .coe, .vhd\n"},
      {"bad.hex", 2, "bad.hex:2: error: 'x' is not a hexadecimal digit\n"},
      {"p.hex", 0, ""},
      {"p.hex -o out.rvn", 0, ""},
      {"-oout.rvn p.hex", 0, ""},
      {"-o out.rvn p.hex >&-", 0, ""},
  };
  // p.hex and p.txt hold the same single word, so the p.txt case is refused for its name alone,
  // and bad.hex goes wrong on its second line, as the expected bad.hex:2 message says.
  ScratchDir scratch;
  write_file("p.hex", "8080\r\n");
  write_file("p.txt", "8080\r\n");
  write_file("bad.hex", "8080\r\n80x0\r\n");
  for (const Case& c : cases) {
    const Outcome outcome = run_dis(c.arguments);
    EXPECT_EQ(c.status, outcome.status) << c.arguments;
    EXPECT_EQ(c.err, outcome.err) << c.arguments;
    // Standard output is checked only on refusal, since a successful run without -o prints the
    // source there.
    if (c.status != 0) {
      EXPECT_EQ("", outcome.out) << c.arguments;
    }
  }
}

TEST(DisTool, WritesTheSourceToStandardOutputOrToTheOutputFile) {
  ScratchDir scratch;
  write_file("p.hex", "8080\r\n");
  const std::string expected =
      "; Disassembled from p.hex by rovan-dis.\n\n"
      "            RETURN                      ; 00  8080\n";
  // Without -o the source goes to standard output; with -o that stream stays empty and the file
  // receives the same text.
  EXPECT_EQ(expected, run_dis("p.hex").out);
  EXPECT_EQ("", run_dis("-o out.rvn p.hex").out);
  EXPECT_EQ(expected, read_file("out.rvn"));
}

TEST(DisTool, AFailedRunLeavesAnEarlierOutputAlone) {
  ScratchDir scratch;
  write_file("out.rvn", "earlier");
  write_file("bad.dec", "70000\n");
  // Both runs are refused, the second also naming a labels file that does not exist, and out.rvn
  // must still hold its earlier bytes afterwards.
  EXPECT_EQ(2, run_dis("-o out.rvn bad.dec").status);
  EXPECT_EQ(2, run_dis("-o out.rvn -l missing.txt bad.dec").status);
  EXPECT_EQ("earlier", read_file("out.rvn"));
}

TEST(DisTool, Help) {
  ScratchDir scratch;
  const Outcome help = run_dis("--help");
  EXPECT_EQ(0, help.status);
  // find returning 0 means the usage line opens the help text, not just that it appears somewhere.
  EXPECT_EQ(0U, help.out.find("Usage: rovan-dis [options] IMAGE\n")) << help.out;
  for (const char* part : {"-o FILE", "-l, --labels FILE", "--version", "Exit status:"})
    EXPECT_NE(std::string::npos, help.out.find(part)) << part;
}

}  // namespace
}  // namespace rovan::testing
