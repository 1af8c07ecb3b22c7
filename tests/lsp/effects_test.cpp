/*
 * Checks the one-line effect texts given for each mnemonic and its forms, and the lists of
 * mnemonics, keywords and flag tests offered to the editor.
 */
#include "lsp/effects.h"

#include <gtest/gtest.h>

#include "isa/instruction.h"

namespace rovan::lsp {
namespace {

// A row's first form, given no keyword or operand, must start with its mnemonic and end with the
// cycle count; a row with a register or condition form must read differently when given a keyword,
// with Z used where the row has none, and the operand 10.
TEST(Effects, EveryRowOfTheInstructionSetHasOneInEachOfItsForms) {
  for (const isa::InstructionRow& row : isa::kInstructionSet) {
    const std::string first = effect(row.mnemonic, row.keyword, "", false);
    EXPECT_TRUE(first.starts_with(std::string(row.mnemonic) + " ")) << first;
    EXPECT_TRUE(first.ends_with("; 2 cycles")) << first;
    EXPECT_EQ(std::string::npos, first.find("— ;")) << "an effect is written for every row";
    if (isa::has_register_form(row.form) || isa::has_condition(row.form)) {
      const std::string other =
          effect(row.mnemonic, row.keyword.empty() ? "Z" : row.keyword, "10", true);
      EXPECT_NE(first, other);
      EXPECT_TRUE(other.ends_with("; 2 cycles")) << other;
    }
  }
  EXPECT_EQ("ADD sX, kk — sX ← sX + kk; sets C and Z; 2 cycles", effect("add", "s0", "01", false));
  EXPECT_EQ("RETURNI DISABLE — PC ← pop; Z and C as saved; interrupts stay disabled; 2 cycles",
            effect("returni", "disable", "", false));
  EXPECT_EQ("JUMP c, aa — if c holds, PC ← aa; flags unchanged; 2 cycles",
            effect("JUMP", "NZ", "loop", false));
  EXPECT_TRUE(effect("NAMEREG", "", "", false).starts_with("NAMEREG sX, name — "));
  EXPECT_EQ("RETURN c — if c holds, PC ← pop; flags unchanged; 2 cycles",
            effect("return", "c", "", false));
  EXPECT_EQ("JUMP aa — PC ← aa; flags unchanged; 2 cycles", effect("JUMP", "Z", "", false))
      << "a lone operand is the target, even one that reads as a flag";
  // A mnemonic outside the instruction set, such as LOD, gets an empty text.
  EXPECT_EQ("", effect("LOD", "", "", false));
}

TEST(Effects, OffersEveryMnemonicKeywordAndFlagTestOnce) {
  const auto words = statement_words();
  EXPECT_EQ(26u + 3u, words.size()) << "the distinct mnemonics and three directives";
  EXPECT_EQ((std::vector<std::string_view>{"ENABLE", "DISABLE", "INTERRUPT"}), keywords());
  EXPECT_EQ((std::vector<std::string_view>{"Z", "NZ", "C", "NC"}), conditions());
}

}  // namespace
}  // namespace rovan::lsp
