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
  const Case cases[] = {
      {"", 2, "rovan-dis: no image named; try 'rovan-dis --help'\n"},
      {"-x p.hex", 2, "rovan-dis: unknown option '-x'; try 'rovan-dis --help'\n"},
      {"--bogus p.hex", 2, "rovan-dis: unknown option '--bogus'; try 'rovan-dis --help'\n"},
      {"--labels=p.hex -xq p.hex", 2, "rovan-dis: unknown option '-x'; try 'rovan-dis --help'\n"},
      {"--version=1 p.hex", 2, "rovan-dis: option '--version' takes no value\n"},
      {"--help=x", 2, "rovan-dis: option '--help' takes no value\n"},
      {"p.hex q.hex", 2, "rovan-dis: one image only, but 'q.hex' follows 'p.hex'\n"},
      {"p.hex -o", 2, "rovan-dis: option '-o' needs a file name\n"},
      {"p.hex --labels", 2, "rovan-dis: option '--labels' needs a file name\n"},
      {"''", 2, "rovan-dis: the image name is empty\n"},
      {"-o '' p.hex", 2, "rovan-dis: the name after -o is empty\n"},
      {"missing.hex", 2, "missing.hex: error: cannot open: No such file or directory\n"},
      {"p.txt", 2,
       "p.txt: error: not a memory image: the name ends in none of .hex, .dec, .coe, .vhd\n"},
      {"bad.hex", 2, "bad.hex:2: error: 'x' is not a hexadecimal digit\n"},
      {"-l p.hex p.hex", 2,
       "p.hex:1: error: not a labels listing of rovan: the first line is neither \"Table of "
       "addresses and their specified labels.\" nor \"No labels were specified in the RVN "
       "file.\"\n"},
      {"-o no/such/folder.rvn p.hex", 2,
       "no/such/folder.rvn: error: cannot write: No such file or directory\n"},
      {"p.hex > /dev/full", 2,
       "rovan-dis: cannot write to standard output: No space left on device\n"},
      {"p.hex", 0, ""},
      {"p.hex -o out.rvn", 0, ""},
  };
  ScratchDir scratch;
  write_file("p.hex", "8080\r\n");
  write_file("p.txt", "8080\r\n");
  write_file("bad.hex", "8080\r\n80x0\r\n");
  for (const Case& c : cases) {
    const Outcome outcome = run_dis(c.arguments);
    EXPECT_EQ(c.status, outcome.status) << c.arguments;
    EXPECT_EQ(c.err, outcome.err) << c.arguments;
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
  EXPECT_EQ(expected, run_dis("p.hex").out);
  EXPECT_EQ("", run_dis("-o out.rvn p.hex").out);
  EXPECT_EQ(expected, read_file("out.rvn"));
}

TEST(DisTool, AFailedRunLeavesAnEarlierOutputAlone) {
  ScratchDir scratch;
  write_file("out.rvn", "earlier");
  write_file("bad.dec", "70000\n");
  EXPECT_EQ(2, run_dis("-o out.rvn bad.dec").status);
  EXPECT_EQ(2, run_dis("-o out.rvn -l missing.txt bad.dec").status);
  EXPECT_EQ("earlier", read_file("out.rvn"));
}

TEST(DisTool, HelpAndVersion) {
  ScratchDir scratch;
  const Outcome version = run_dis("--version");
  EXPECT_EQ(0, version.status);
  EXPECT_EQ("rovan-dis 1.10\n", version.out);
  EXPECT_EQ("", version.err);
  for (const char* option : {"-h", "--help"}) {
    const Outcome help = run_dis(option);
    EXPECT_EQ(0, help.status);
    EXPECT_EQ(0U, help.out.find("Usage: rovan-dis [options] IMAGE\n")) << help.out;
    for (const char* part : {"-o FILE", "-l, --labels FILE", "--version", "Exit status:"})
      EXPECT_NE(std::string::npos, help.out.find(part)) << part;
    EXPECT_EQ("", help.err);
  }
}

}  // namespace
}  // namespace rovan::testing
