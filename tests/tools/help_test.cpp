// The one style of every tool's --help, made by the tools' command-line layer.

#include <gtest/gtest.h>

#include <string>

#include "tools/cli.h"

namespace rovan::testing {
namespace {

TEST(Help, UsageOptionsAndSectionsInTheOneStyle) {
  // One option with only a short name, one with both names, and one with only a long name whose
  // description is too long for one line.
  constexpr tools::OptionSpec kOptions[] = {
      {0, 'o', "", "FILE", "write to FILE"},
      {1, 'l', "labels", "FILE", "short"},
      {2, '\0', "quite-a-long-option", "TIME",
       "a description long enough to be wrapped at the seventy-ninth column, its further lines "
       "under its first word"},
  };
  const tools::Tool tool{"rovan-x", "[options] IMAGE", "Does a thing.\n", kOptions,
                         "Exit status:\n  0  done\n"};
  // The descriptions begin after 34 characters, two more than the longest option text needs, and
  // lines wrap before passing 79 characters: adding " the" to the third option's first line would
  // make it 80. The -h and --version lines come from help_text, not from kOptions.
  EXPECT_EQ(
      "Usage: rovan-x [options] IMAGE\n"
      "\n"
      "Does a thing.\n"
      "\n"
      "Options:\n"
      "  -o FILE                         write to FILE\n"
      "  -l, --labels FILE               short\n"
      "      --quite-a-long-option TIME  a description long enough to be wrapped at\n"
      "                                  the seventy-ninth column, its further lines\n"
      "                                  under its first word\n"
      "  -h, --help                      show this help and exit\n"
      "      --version                   show the version and exit\n"
      "\n"
      "Exit status:\n"
      "  0  done\n",
      tools::help_text(tool));
}

}  // namespace
}  // namespace rovan::testing
