// rovan-sim as a process: standard output, the last line of standard error, the exit status.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/scratch.h"

namespace {

using rovan::testing::read_file;
using rovan::testing::ScratchDir;
using rovan::testing::write_file;

using Outcome = rovan::testing::ProcessOutcome;

// The executable path is quoted so spaces in it survive the shell, and `arguments` is shell text
// so redirections such as "2>&-" reach /bin/sh.
Outcome run_sim(const std::string& arguments) {
  return rovan::testing::run_command(std::string("'") + ROVAN_SIM_EXE + "' " + arguments);
}

// Fifteen zero registers, s1 to sF, to follow s0's value; substr(3) drops one to follow s0 and s1.
const std::string kZeroRegs = " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

// LOAD s0, 48 / OUTPUT s0, 02 / ADD s0, 01 / OUTPUT s0, 02 / JUMP 04
const char kProgram[] = "0048\r\nE002\r\n4001\r\nE002\r\n8104\r\n";

// Each instruction takes two cycles, so the OUTPUTs start at 2 and 6; an output line is cycle,
// port, value. The JUMP 04 at address 04 jumps to itself and is reported as a halt at cycle 8.
TEST(SimTool, OutputLinesAndStopLine) {
  ScratchDir scratch;
  write_file("prog.hex", kProgram);
  const Outcome o = run_sim("prog.hex");
  EXPECT_EQ(0, o.status);
  EXPECT_EQ("2 02 48\n6 02 49\n", o.out);
  EXPECT_EQ("stop: halted at cycle 8: PC 04 Z 0 C 0 IE 0 stack 0 regs 49" + kZeroRegs + "\n",
            o.err);
}

TEST(SimTool, CycleLimitAndInputFile) {
  ScratchDir scratch;
  // INPUT s1, 07 / OUTPUT s1, 01 / JUMP 00
  write_file("loop.dec", " 41223 \n 57601 \n 33024 \n");
  // The last value of a port is repeated once the list runs out, as the second and third outputs
  // show.
  write_file("loop.in", "in 07 10 20 ; then 20 forever\n");
  // The image is decimal text, one word per line with blanks around it.
  const Outcome o = run_sim("-i loop.in --max-cycles 17 loop.dec");
  EXPECT_EQ(0, o.status);
  // The three-instruction loop takes six cycles, so OUTPUT at PC 01 starts at 2, 8 and 14.
  EXPECT_EQ("2 01 10\n8 01 20\n14 01 20\n", o.out);
  // With a limit of 17 the stop is reported at 16, the boundary where the OUTPUT at PC 02 would
  // begin; s0 stays 00 and s1 holds 20.
  EXPECT_EQ("stop: cycle limit at cycle 16: PC 02 Z 0 C 0 IE 0 stack 0 regs 00 20" +
                kZeroRegs.substr(3) + "\n",
            o.err);
}

TEST(SimTool, TraceWithLabels) {
  ScratchDir scratch;
  // JUMP 02 / 0000 / CALL 04 / 0000 / JUMP 04
  write_file("prog.hex", "8102\n0000\n8304\n0000\n8104\n");
  // The labels file has a heading line and a blank line before its address–label pairs, all with
  // CRLF ends.
  write_file("labels.txt",
             "Table of addresses and their specified labels.\r\n\r\n02  here\r\n04  sub\r\n");
  const Outcome o = run_sim("--trace -l labels.txt prog.hex");
  EXPECT_EQ(0, o.status);
  EXPECT_EQ("", o.out);
  // The trace goes to standard error before the stop line; the final self-jump is the halt and
  // gets no trace line, and stack 1 is the CALL that never returned.
  EXPECT_EQ(
      "0 00 8102 JUMP here\n"
      "2 02 8304 CALL sub\n"
      "stop: halted at cycle 4: PC 04 Z 0 C 0 IE 0 stack 1 regs 00" +
          kZeroRegs + "\n",
      o.err);
}

TEST(SimTool, TraceShowsInterruptEntries) {
  ScratchDir scratch;
  // ENABLE INTERRUPT / JUMP 01 ... FF: RETURNI DISABLE. A request inside the ENABLE waits for the
  // boundary at 2; the routine returns to the waiting loop, which then halts.
  std::string image = "8030\n8101\n";
  // Addresses 2 to 254 are filled with zero words, so the 80D0 lands at FF, the routine's address.
  for (int address = 2; address < 255; ++address)
    image += "0000\n";
  write_file("prog.hex", image + "80D0\n");
  write_file("prog.in", "interrupt 1\n");
  const Outcome o = run_sim("--trace -i prog.in prog.hex");
  EXPECT_EQ(0, o.status);
  // The request at 1 is taken at the boundary at 2 with PC 01 as the return point, the routine
  // runs at 4, and the self-jump at 01 then halts at 6 with interrupts off again.
  EXPECT_EQ(
      "0 00 8030 ENABLE INTERRUPT\n"
      "2 01 ---- interrupt\n"
      "4 FF 80D0 RETURNI DISABLE\n"
      "stop: halted at cycle 6: PC 01 Z 0 C 0 IE 0 stack 0 regs 00" +
          kZeroRegs + "\n",
      o.err);
}

TEST(SimTool, FaultsEndWithStatusOne) {
  struct Case {
    const char* image;
    const char* arguments;
    const char* stop;
  };
  // Only the start of standard error up to the PC is compared. CALL 00 calls itself: with depth 2
  // the calls at cycles 0 and 2 fit and the one at 4 overflows; RETURN with nothing on the stack
  // faults at once.
  const Case cases[] = {
      {"0001\n8F00\n", "", "stop: fault at 01: word 8F00 is not an instruction at cycle 2: PC 01"},
      {"8300\n", "--stack-depth 2", "stop: fault at 00: call stack full at cycle 4: PC 00"},
      {"8080\n", "", "stop: fault at 00: call stack empty at cycle 0: PC 00"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    write_file("prog.hex", c.image);
    const Outcome o = run_sim(std::string(c.arguments) + " prog.hex");
    EXPECT_EQ(1, o.status) << c.image;
    EXPECT_EQ(0u, o.err.rfind(c.stop, 0)) << o.err;
  }
}

// Beyond status 2, each refusal must leave standard output empty, create no run.vcd and leave
// prog.in untouched.
TEST(SimTool, RefusalsEndWithStatusTwo) {
  struct Case {
    const char* arguments;
    const char* err;
  };
  // The refusals the two tools share are in tests/tools; these are the simulator's own.
  const Case cases[] = {
      {"-n 1e6 prog.hex",
       "rovan-sim: option '-n' needs a decimal number from 0 to 9223372036854775807, not '1e6'\n"
       "Try 'rovan-sim --help'.\n"},
      {"--max-cycles 18446744073709551616 prog.hex",
       "rovan-sim: option '--max-cycles' needs a decimal number from 0 to 9223372036854775807, "
       "not '18446744073709551616'\nTry 'rovan-sim --help'.\n"},
      {"--stack-depth 256 prog.hex",
       "rovan-sim: option '--stack-depth' needs a decimal number from 0 to 255, not '256'\n"
       "Try 'rovan-sim --help'.\n"},
      {"-i '' prog.hex", "rovan-sim: the name after '-i' is empty\nTry 'rovan-sim --help'.\n"},
      {"--vcd-period 10 prog.hex",
       "rovan-sim: option '--vcd-period' needs a whole number from 1 to 1000000 and a unit (fs, "
       "ps, ns, "
       "us, ms or s), such as 10ns, not '10'\n"
       "Try 'rovan-sim --help'.\n"},
      {"--vcd-period 0ns prog.hex",
       "rovan-sim: option '--vcd-period' needs a whole number from 1 to 1000000 and a unit (fs, "
       "ps, ns, "
       "us, ms or s), such as 10ns, not '0ns'\n"
       "Try 'rovan-sim --help'.\n"},
      {"--vcd-period 10NS prog.hex",
       "rovan-sim: option '--vcd-period' needs a whole number from 1 to 1000000 and a unit (fs, "
       "ps, ns, "
       "us, ms or s), such as 10ns, not '10NS'\n"
       "Try 'rovan-sim --help'.\n"},
      {"--vcd-period 2ns -n 9223372036854775807 prog.hex",
       "rovan-sim: --max-cycles 9223372036854775807 cycles of the --vcd-period would pass the "
       "waveform's largest time\n"
       "Try 'rovan-sim --help'.\n"},
      {"-i bad.in prog.hex", "bad.in:2: error: port '5' is not two hexadecimal digits\n"},
      {"-i missing.in prog.hex", "missing.in: error: cannot open: No such file or directory\n"},
      {"-i pipe.in prog.hex", "pipe.in: error: cannot read: not a regular file\n"},
      {"-i /dev/zero prog.hex", "/dev/zero: error: cannot read: not a regular file\n"},
      {"--vcd prog.in -i prog.in prog.hex",
       "prog.in: error: cannot write: the same file as the input 'prog.in'\n"},
      // A closed standard stream is held, so the dump cannot take its place.
      {"--vcd run.vcd prog.hex >&-", "rovan-sim: standard output: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    write_file("prog.hex", kProgram);
    write_file("bad.in", "in 01 02\nin 5 11\n");
    write_file("prog.in", "in 01 02\n");
    // A fresh named pipe in each scratch folder, for the "not a regular file" case; the test can
    // only finish if the simulator refuses it instead of waiting on it.
    ASSERT_EQ(0, ::mkfifo("pipe.in", 0600));
    const Outcome o = run_sim(c.arguments);
    EXPECT_EQ(2, o.status) << c.arguments;
    EXPECT_EQ("", o.out) << c.arguments;
    EXPECT_EQ(c.err, o.err) << c.arguments;
    EXPECT_FALSE(std::filesystem::exists("run.vcd")) << c.arguments;
    // Covers the case where prog.in is named both as input and as the dump: it must not be
    // overwritten.
    EXPECT_EQ("in 01 02\n", read_file("prog.in"));
  }
  // An image the reader refuses is reported as the reader words it.
  ScratchDir scratch;
  // The image reader's own message is passed through, and no run starts, so no "stop:" line
  // appears.
  write_file("prog.hex", "0048\nXYZ\n");
  const Outcome o = run_sim("prog.hex");
  EXPECT_EQ(2, o.status);
  EXPECT_EQ(0u, o.err.rfind("prog.hex:2: error: ", 0)) << o.err;
  EXPECT_EQ(std::string::npos, o.err.find("stop:"));
}

TEST(SimTool, AStandardErrorThatRefusesEndsTheRunWithStatusTwo) {
  ScratchDir scratch;
  write_file("prog.hex", kProgram);
  // /dev/full fails every write and "2>&-" closes the stream; either way the run still writes both
  // output lines to standard output, then ends with status 2.
  for (const char* arguments :
       {"--trace prog.hex 2>/dev/full", "prog.hex 2>/dev/full", "--trace prog.hex 2>&-",
        "prog.hex 2>&-", "--vcd run.vcd --trace prog.hex 2>&-"}) {
    const Outcome o = run_sim(arguments);
    EXPECT_EQ(2, o.status) << arguments;
    EXPECT_EQ("2 02 48\n6 02 49\n", o.out) << arguments;
    // A dump whose run could not say how it ended is not put in place.
    EXPECT_FALSE(std::filesystem::exists("run.vcd")) << arguments;
  }
}

TEST(SimTool, Help) {
  ScratchDir scratch;
  // Help goes to standard output with status 0 and must name each option, the input-file entry
  // forms and the Options and Exit status sections.
  const Outcome o = run_sim("-h");
  EXPECT_EQ(0, o.status);
  EXPECT_EQ(0u, o.out.rfind("Usage: rovan-sim [options] IMAGE\n", 0));
  for (const char* part : {"--input FILE", "--max-cycles N", "--trace", "--labels FILE",
                           "--vcd FILE", "--stack-depth N", "--version", "interrupt every N",
                           "in PP V1 V2", "\nOptions:\n", "\nExit status:\n"})
    EXPECT_NE(std::string::npos, o.out.find(part)) << part;
}

}  // namespace
