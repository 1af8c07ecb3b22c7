// The rule for the files rovan-dis and rovan-sim write, on every system: never over an input,
// never cut short or mixed, and an earlier file left whole by a run that fails or is interrupted.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/process.h"
#include "support/process.h"
#include "support/scratch.h"
#include "tools/output_file.h"
#include "tools/tools_under_test.h"

namespace rovan::testing {
namespace {

namespace fs = std::filesystem;

const std::string kNullDevice = fs::exists("/dev/null") ? "/dev/null" : "NUL";

TEST(OutputRule, ADeviceIsWrittenDirectly) {
  for (const Writer& writer : kWriters) {
    ScratchDir scratch;
    write_file("p.hex", kHalts);
    EXPECT_EQ(0, write_with(writer, kNullDevice).status);
    EXPECT_TRUE(temporaries().empty());
  }
}

/// Runs the simulator to the end on the same name while the test's own file waits to be put in
/// place: what the name holds at any moment is one writer's whole file.
std::string second_writer_result;
void run_second_writer(const std::string& name) {
  const ProcessOutcome outcome = run_program(ROVAN_SIM_EXE, {"-n", "100", "--vcd", name, "p.hex"});
  EXPECT_EQ(0, outcome.status) << outcome.err;
  second_writer_result = read_file(name);
}

TEST(OutputRule, TwoWritersOfOneNameNeverMix) {
  ScratchDir scratch;
  write_file("p.hex", kEndless);
  const std::string first(200000, 'x');
  tools::OutputFile::before_commit_hook = run_second_writer;
  {
    tools::OutputFile file("run.vcd", {});
    file.stream() << first;
    file.commit();
  }
  tools::OutputFile::before_commit_hook = nullptr;
  // The second writer ran from start to end between the first's last write and its rename.
  EXPECT_EQ(0u, second_writer_result.find("$version rovan-sim"));
  EXPECT_NE(std::string::npos, second_writer_result.find("\n#100\n"));
  EXPECT_EQ(std::string::npos, second_writer_result.find('x'));
  EXPECT_EQ(first, read_file("run.vcd"));
  EXPECT_TRUE(temporaries().empty());
}

// In a folder of the current one, with fixed names: on Windows the death test's child is a new
// process that runs this test again up to the statement, so a scratch folder of its own would be
// another folder.
TEST(OutputRule, AnInterruptionRemovesTheTemporaryAndLeavesTheEarlierFile) {
  const fs::path folder = "output_rule_interrupted";
  fs::remove_all(folder);
  fs::create_directories(folder);
  write_file(folder / "run.vcd", "earlier");
  constexpr int kNotWriting = 3;
  EXPECT_EXIT(
      {
        prepare_process();
        // The tools see `/` in every name, whatever the system.
        tools::OutputFile file((folder / "run.vcd").generic_string(), {});
        file.stream() << std::string(200000, 'x');
        file.stream().flush();
        if (fs::is_empty(folder) || std::distance(fs::directory_iterator(folder), {}) != 2)
          std::exit(kNotWriting);
        platform::interrupt_now();
      },
      [](int status) { return status != 0 && !::testing::ExitedWithCode(kNotWriting)(status); },
      "");
  EXPECT_EQ("earlier", read_file(folder / "run.vcd"));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(folder), {}));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace rovan::testing
