// What the executables do on Windows that Linux has no words for: a standard output that refuses
// as a closed pipe does, runs started together in one folder, device names as inputs, and the
// command line read as UTF-16 with `\` turned into `/`. Run under Wine.

#include "support/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch.h"
#include "support/win32.h"

namespace {

namespace fs = std::filesystem;
using rovan::testing::ProcessOutcome;
using rovan::testing::read_file;
using rovan::testing::run_program;
using rovan::testing::ScratchDir;
using rovan::testing::write_file;

const char* const kOutputs[] = {".hex", ".dec", ".coe", ".vhd", ".log", ".fmt"};

void copy_templates() {
  for (const char* name : {"ROM_form.coe", "ROM_form.vhd"})
    write_file(name, read_file(fs::path(ROVAN_EXAMPLES_DIR) / name));
}

/// A program of `count` instructions, different for each `seed`.
std::string program(int seed, int count) {
  std::string text = "; program " + std::to_string(seed) + "\r\n";
  for (int i = 0; i < count; ++i)
    text += "start" + std::to_string(i) + ": LOAD s" + rovan::testing::hex_text(i % 16, 1) + ", " +
            rovan::testing::hex_text(static_cast<unsigned>((seed * 37 + i) % 256), 2) + "\r\n";
  return text + "JUMP start0\r\n";
}

TEST(RefusedConsole, EndsTheRunWithStatus2AndTheReason) {
  ScratchDir scratch;
  write_file("prog.rvn", "RETURN\r\n");
  copy_templates();
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--help"}, {"--version"}, {"prog"}}) {
    const ProcessOutcome outcome =
        rovan::testing::run_program_into_closed_pipe(ROVAN_EXE, arguments);
    EXPECT_EQ(2, outcome.status) << arguments[0];
    EXPECT_EQ("rovan: standard output: Broken pipe\n", outcome.err) << arguments[0];
  }
  const ProcessOutcome dis = rovan::testing::run_program_into_closed_pipe(ROVAN_DIS_EXE, {"x.hex"});
  EXPECT_EQ(2, dis.status);
}

TEST(RunsInOneFolder, TakeTurnsAndEachGivesWhatARunAloneGives) {
  ScratchDir scratch;
  copy_templates();
  constexpr int kRuns = 4;
  std::vector<std::vector<std::string>> argument_lists;
  for (int run = 0; run < kRuns; ++run) {
    write_file("prog" + std::to_string(run) + ".rvn", program(run, 200));
    argument_lists.push_back({"prog" + std::to_string(run)});
  }
  const std::vector<ProcessOutcome> together =
      rovan::testing::run_programs_together(ROVAN_EXE, argument_lists);
  std::vector<std::string> outputs;
  for (int run = 0; run < kRuns; ++run) {
    EXPECT_EQ(0, together[run].status) << together[run].out;
    const std::string err = together[run].err;
    EXPECT_TRUE(err.empty() || err == "rovan: waiting for another run in this folder\n") << err;
    for (const char* extension : kOutputs)
      outputs.push_back(read_file("prog" + std::to_string(run) + extension));
  }
  // The same programs one after the other, each in a folder of its own.
  std::size_t next = 0;
  for (int run = 0; run < kRuns; ++run) {
    ScratchDir alone;
    copy_templates();
    write_file("prog" + std::to_string(run) + ".rvn", program(run, 200));
    const ProcessOutcome outcome = run_program(ROVAN_EXE, argument_lists[run]);
    EXPECT_EQ(together[run].out, outcome.out);
    for (const char* extension : kOutputs)
      EXPECT_EQ(outputs[next++], read_file("prog" + std::to_string(run) + extension)) << extension;
  }
}

TEST(DeviceNames, AreRefusedAsInputsAsLinuxRefusesItsDevices) {
  ScratchDir scratch;
  copy_templates();
  // nul.rvn names the null device, whatever the extension: a source that is no file.
  const ProcessOutcome source = run_program(ROVAN_EXE, {"nul"});
  EXPECT_EQ(2, source.status);
  EXPECT_NE(std::string::npos, source.out.find("err number =  75 ")) << source.out;
  EXPECT_FALSE(fs::exists("pass1.dat"));
  for (const char* image : {"NUL.hex", "nul.dec"}) {
    for (const char* tool : {ROVAN_DIS_EXE, ROVAN_SIM_EXE}) {
      const ProcessOutcome outcome = run_program(tool, {image});
      EXPECT_EQ(2, outcome.status) << tool << " " << image;
      EXPECT_EQ(std::string(image) + ": error: cannot read: not a regular file\n", outcome.err);
    }
  }
  // The console device is refused too: opened, it is no file; without a console (CI), it cannot
  // even be opened.
  for (const char* tool : {ROVAN_DIS_EXE, ROVAN_SIM_EXE}) {
    const ProcessOutcome outcome = run_program(tool, {"CON.hex"});
    EXPECT_EQ(2, outcome.status) << tool;
    EXPECT_EQ(0u, outcome.err.find("CON.hex: error: cannot ")) << outcome.err;
  }
}

TEST(CommandLine, IsReadAsUtf16AndBackslashesBecomeSlashes) {
  ScratchDir scratch;
  copy_templates();
  // "Prög" as UTF-8; the assembler lower-cases the ASCII letters of the name.
  const std::string name = "work\\Pr\xC3\xB6g";
  write_file(fs::path(u8"work/pr\u00f6g.rvn"), "LOD s0, 00\r\n");
  const ProcessOutcome outcome = run_program(ROVAN_EXE, {"--diagnostics", name});
  EXPECT_EQ(1, outcome.status) << outcome.out;
  EXPECT_EQ("work/pr\xC3\xB6g.rvn:1:1: error: LOD is not a valid instruction.\n", outcome.err);
  write_file(fs::path(u8"work/pr\u00f6g.rvn"), "RETURN\r\n");
  EXPECT_EQ(0, run_program(ROVAN_EXE, {name}).status);
  EXPECT_EQ("8080\r\n", read_file(fs::path(u8"work/pr\u00f6g.hex")).substr(0, 6));
  const ProcessOutcome dis = run_program(ROVAN_DIS_EXE, {"work\\pr\xC3\xB6g.hex"});
  EXPECT_EQ(0, dis.status) << dis.err;
  EXPECT_NE(std::string::npos, dis.out.find("work/pr\xC3\xB6g.hex")) << dis.out;
}

}  // namespace
