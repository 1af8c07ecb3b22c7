// The checks shared by passes 2 and 4: what they accept, and the report of what they refuse,
// followed by the caller's advice.
#include "model/source_checks.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/run.h"

namespace rovan {
namespace {

// Each entry is printed as its own line after a report, exactly as written, indentation included.
constexpr std::string_view kAdvice[] = {"        advice"};

TEST(IsValidName, ReportsOnceAndShowsTheWholeName) {
  std::ostringstream console;
  rovan::Run run(console);
  // The empty name, names starting with an underscore or a digit, and an all-digit name all pass.
  // Only the characters are checked, not how a name starts or whether it has any.
  EXPECT_TRUE(is_valid_name(run, "", Field::label));
  EXPECT_TRUE(is_valid_name(run, "_9loop", Field::label));
  EXPECT_TRUE(is_valid_name(run, "0123", Field::label));
  EXPECT_EQ("", console.str());
  EXPECT_FALSE(run.error_flag);

  // A refused name is quoted whole, space and hyphen included, and run.error_flag is set. The
  // advice follows the fixed explanation.
  EXPECT_FALSE(is_valid_name(run, "bad name-x", Field::label, kAdvice));
  EXPECT_TRUE(run.error_flag);
  EXPECT_EQ(
      "\n"
      "ERROR - Invalid label or name: bad name-x\n"
      "        Valid characters are \n"
      "        'a' to 'z', 'A' to 'Z', '0' to '9', and underscore.\n"
      "        Labels are case sensitive and must not contain spaces.\n"
      "        advice\n",
      console.str());
}

TEST(CheckAddress, AcceptsEitherCaseAndLeavesTheTextAlone) {
  struct Case {
    const char* text;
    bool valid;
    const char* report;
  };
  const Case cases[] = {
      {"3f", true, ""},
      {"FF", true, ""},
      {"", false, "\nERROR - Address is not 2-digits: \n"},
      {"100", false, "\nERROR - Address is not 2-digits: 100\n"},
      {"3g", false, "\nERROR - Address is not valid: 3g\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream console;
    rovan::Run run(console);
    // The empty advice {} adds no lines after the report.
    EXPECT_EQ(c.valid, check_address(run, c.text, Field::operand1, {})) << c.text;
    EXPECT_EQ(c.report, console.str()) << c.text;
    EXPECT_EQ(!c.valid, run.error_flag) << c.text;
  }
}

TEST(CheckConstantValue, UpperCasesInPlaceWhateverTheOutcome) {
  struct Case {
    const char* text;
    const char* after;
    bool valid;
    const char* report;
  };
  const Case cases[] = {
      {"3f", "3F", true, ""},
      {"3g", "3G", false, "\nERROR - Constant value '3G' is not valid.\n        advice\n"},
      {"5", "5", false, "\nERROR - Constant value '5' is not 2-digits.\n        advice\n"},
      {"abc", "ABC", false, "\nERROR - Constant value 'ABC' is not 2-digits.\n        advice\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream console;
    rovan::Run run(console);
    std::string text = c.text;
    EXPECT_EQ(c.valid, check_constant_value(run, text, Field::operand2, kAdvice)) << c.text;
    EXPECT_EQ(c.after, text);
    EXPECT_EQ(c.report, console.str()) << c.text;
    EXPECT_EQ(!c.valid, run.error_flag) << c.text;
  }
}

}  // namespace
}  // namespace rovan
