/*
 * Checks the model's fixed-size tables and the 256-word memory image. Register names are looked up
 * exactly, and constants and labels are searched only through a given count of entries. Stores or
 * reads past a limit end in kOutOfLimits, seen through failure_of.
 */
#include "model/tables.h"

#include <gtest/gtest.h>

#include "model/failure.h"
#include "support/scratch.h"

namespace rovan {
namespace {

using testing::failure_of;

// Default names run s0 to sF with an upper-case last digit and are matched case-sensitively. -1
// means not found.
TEST(RegisterTable, FindsPresentNamesExactly) {
  RegisterTable table;
  EXPECT_EQ(5, find_register(table, "s5"));
  EXPECT_EQ(-1, find_register(table, "S5"));
  EXPECT_EQ(-1, find_register(table, "sa"));
  EXPECT_EQ(10, find_register(table, "sA"));
  EXPECT_EQ(15, find_register(table, "sF"));

  // Renaming drops the old name, and register 16 lies past the last one.
  rename_register(table, 5, "counter");
  EXPECT_EQ(5, find_register(table, "counter"));
  EXPECT_EQ(-1, find_register(table, "s5"));
  EXPECT_EQ(kOutOfLimits, failure_of([&] { rename_register(table, 16, "x"); }));
}

TEST(ConstantTable, LooksOnlyAtTheFirstNEntries) {
  ConstantTable table;
  store_constant(table, "max", "3F");
  store_constant(table, "Max", "10");
  // A count of 0 searches nothing and 1 sees only 'max'. An absent name gives the empty string.
  EXPECT_EQ("", find_constant(table, "max", 0));
  EXPECT_EQ("3F", find_constant(table, "max", 2));
  EXPECT_EQ("10", find_constant(table, "Max", 2));
  EXPECT_EQ("", find_constant(table, "Max", 1));
  EXPECT_EQ("", find_constant(table, "MAX", 2));
}

TEST(ConstantTable, HoldsExactlyItsCapacity) {
  ConstantTable table;
  for (std::size_t i = 0; i < kConstantCapacity; ++i)
    store_constant(table, "c", "00");
  EXPECT_EQ(kOutOfLimits, failure_of([&] { store_constant(table, "c", "00"); }));
  EXPECT_EQ(kConstantCapacity, table.entries.size());
}

TEST(LabelTable, FirstMatchWinsAndCapacityHolds) {
  LabelTable table;
  store_label(table, "loop", "0A");
  // A duplicate label is stored, not merged, and the search returns the first one. The loop starts
  // at 2 because two entries are already taken.
  store_label(table, "loop", "0B");
  EXPECT_EQ("0A", find_label(table, "loop", 2));
  for (std::size_t i = 2; i < kLabelCapacity; ++i)
    store_label(table, "l", "00");
  EXPECT_EQ(kOutOfLimits, failure_of([&] { store_label(table, "l", "00"); }));
}

TEST(MemoryImage, StartsEmptyAndGuardsItsLimits) {
  MemoryImage image;
  EXPECT_EQ(0x0000, word_at(image, 0));
  EXPECT_EQ(0x0000, word_at(image, 255));
  store_word(image, 255, 0x8105);
  EXPECT_EQ(0x8105, word_at(image, 255));
  EXPECT_EQ(kOutOfLimits, failure_of([&] { store_word(image, 256, 0x0000); }));
  EXPECT_EQ(kOutOfLimits, failure_of([&] { word_at(image, -1); }));
}

}  // namespace
}  // namespace rovan
