// A standard output that refuses every write, as a full disk does: POSIX only (Windows refuses
// through a closed pipe instead, in tests/windows).

#include <gtest/gtest.h>

#include <string>

#include "support/process.h"

namespace {

TEST(HelpAndVersion, FailWhenStandardOutputCannotTakeThem) {
  for (const char* option : {"--help", "--version"}) {
    const rovan::testing::ProcessOutcome outcome =
        rovan::testing::run_program(ROVAN_EXE, {option}, "/dev/full");
    EXPECT_EQ(2, outcome.status) << option;
    EXPECT_EQ("rovan: standard output: No space left on device\n", outcome.err) << option;
  }
}

}  // namespace
