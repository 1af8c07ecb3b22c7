// Replays every input that a fuzz target once found a fault with (kept in fuzz/regressions/)
// through the same harness, so that the ordinary and the sanitizer builds guard the fixes
// without the fuzzing engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/tool_harness.h"
#include "support/scratch.h"
#include "tests/sim/generated.h"

namespace rovan {
namespace {

namespace fs = std::filesystem;

// Lists the regular files under fuzz/regressions/TARGET, skipping names that begin with a dot, and
// sorts them so the replay order is fixed. directory_iterator throws if that folder does not
// exist, which fails the test instead of passing it empty.
std::vector<fs::path> kept_inputs(const char* target) {
  std::vector<fs::path> inputs;
  for (const auto& entry :
       fs::directory_iterator(fs::path(ROVAN_FUZZ_DIR) / "regressions" / target)) {
    if (entry.is_regular_file() && !entry.path().filename().string().starts_with("."))
      inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

std::string templates_file(const char* name) {
  return testing::read_file(fs::path(ROVAN_TEMPLATES_DIR) / name);
}

TEST(FuzzRegressions, KeptSourcesRunCleanly) {
  testing::TempFolder folder;
  const std::string vhd = templates_file("ROM_form.vhd");
  const std::string coe = templates_file("ROM_form.coe");
  for (const fs::path& input : kept_inputs("source")) {
    // Each kept source is assembled in the temporary folder with the shipped templates; an empty
    // problem string means the harness found nothing wrong.
    const fuzz::Outcome outcome =
        fuzz::assemble_in(folder.path(), testing::read_file(input), vhd, coe);
    EXPECT_EQ("", outcome.problem) << input;
  }
}

TEST(FuzzRegressions, KeptTemplatesRunCleanly) {
  testing::TempFolder folder;
  for (const fs::path& input : kept_inputs("template")) {
    const std::string bytes = testing::read_file(input);
    // A kept template input carries both templates in one byte string, split at the first
    // separator; the program stays fixed, so only the templates vary between inputs.
    const fuzz::Templates templates = fuzz::split_templates(bytes);
    const fuzz::Outcome outcome =
        fuzz::assemble_in(folder.path(), fuzz::kFixedProgram, templates.vhd, templates.coe);
    EXPECT_EQ("", outcome.problem) << input;
  }
}

TEST(FuzzRegressions, KeptToolInputsRunCleanly) {
  testing::TempFolder folder;
  const std::string vhd = templates_file("ROM_form.vhd");
  const std::string coe = templates_file("ROM_form.coe");
  // Each kind of tool input is replayed through its own check, and the round trip also gets the
  // folder and both templates.
  for (const fs::path& input : kept_inputs("image"))
    EXPECT_EQ("", fuzz::check_image(testing::read_file(input))) << input;
  for (const fs::path& input : kept_inputs("labels"))
    EXPECT_EQ("", fuzz::check_labels(testing::read_file(input))) << input;
  for (const fs::path& input : kept_inputs("stimulus"))
    EXPECT_EQ("", fuzz::check_stimulus(testing::read_file(input))) << input;
  for (const fs::path& input : kept_inputs("round_trip"))
    EXPECT_EQ("", fuzz::check_round_trip(folder.path(), testing::read_file(input), vhd, coe))
        << input;
}

TEST(FuzzRegressions, KeptMachineDrivesAgreeWithStepping) {
  for (const fs::path& input : kept_inputs("machine")) {
    const std::string bytes = testing::read_file(input);
    // The bytes are passed as a pointer and a size, the shape of a fuzz entry point's input.
    EXPECT_EQ("", sim::testing::check_machine_input(
                      reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
        << input;
  }
}

TEST(FuzzHarness, TheToolChecksHoldForImagesOfEveryFormat) {
  testing::TempFolder folder;
  const std::string vhd = templates_file("ROM_form.vhd");
  const std::string coe = templates_file("ROM_form.coe");
  // A jump, a word no instruction writes, a call and a return, as .hex and as .dec.
  for (const char* input : {"08103\r\n8F00\r\n8304\r\n0000\r\n8080\r\n",
                            "1 33027 \n 36608 \n 33540 \n 0 \n 32896 \n"}) {
    EXPECT_EQ("", fuzz::check_image(input)) << input;
    EXPECT_EQ("", fuzz::check_round_trip(folder.path(), input, vhd, coe)) << input;
  }
  // Text with no image in it must still give an empty result.
  EXPECT_EQ("", fuzz::check_image("3no blocks"));
  EXPECT_EQ("",
            fuzz::check_labels("Table of addresses and their specified labels.\r\n\r\n00  a\r\n"));
  EXPECT_EQ("", fuzz::check_stimulus("in 01 02\ninterrupt every 5\n"));
  // A stimulus line holding a control byte must also check cleanly.
  EXPECT_EQ("", fuzz::check_stimulus("in \x01\n"));
}

TEST(FuzzHarness, SplitsTheTemplatesAtTheFirstSeparator) {
  const std::string separator(fuzz::kTemplateSeparator);
  // With S as the separator the input is vhdScoeSmore: the vhd part is vhd and the coe part keeps
  // coeSmore, so only the first separator splits. Without any separator, only is all vhd and coe
  // is empty.
  const std::string input = "vhd" + separator + "coe" + separator + "more";
  EXPECT_EQ("vhd", fuzz::split_templates(input).vhd);
  EXPECT_EQ("coe" + separator + "more", fuzz::split_templates(input).coe);
  EXPECT_EQ("only", fuzz::split_templates("only").vhd);
  EXPECT_EQ("", fuzz::split_templates("only").coe);
}

TEST(FuzzHarness, LeavesTheCurrentFolderAsItWas) {
  testing::TempFolder folder;
  const fs::path before = fs::current_path();
  // assemble_in works inside the given folder with empty templates, and must return to the earlier
  // current directory.
  const fuzz::Outcome outcome = fuzz::assemble_in(folder.path(), "LOAD s0, 01\r\n", "", "");
  EXPECT_EQ(before, fs::current_path());
  EXPECT_EQ("", outcome.problem);
  // pass1.dat appears in the given folder, so the run really took place there.
  EXPECT_TRUE(fs::exists(folder.path() / "pass1.dat"));
}

}  // namespace
}  // namespace rovan
