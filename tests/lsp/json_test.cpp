/*
 * Tests read_body, which refuses nesting past kMaxDepth and trees whose cost would exceed a budget
 * before building them, and the member helpers that check each member's type and name it by a
 * dotted path in their errors.
 */
#include "protocol/json.h"

#include <gtest/gtest.h>

#include <string>

namespace rovan::protocol {
namespace {

// nested(2) gives "[[]]": depth arrays, each inside the one before.
std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(ReadBody, RefusesDeepNestingBeforeBuildingATree) {
  // Exactly kMaxDepth levels pass and one more is refused, so the limit is inclusive.
  EXPECT_EQ(BodyError::none, read_body(nested(kMaxDepth)).error);
  EXPECT_EQ(BodyError::too_deep, read_body(nested(kMaxDepth + 1)).error);
  // Deep enough to overflow any stack that recursed over it.
  const ReadBody deep = read_body("{\"params\":" + nested(1'000'000) + "}");
  EXPECT_EQ(BodyError::too_deep, deep.error);
  EXPECT_EQ("the message is nested deeper than 64 levels", deep.reason);
  // Not closed, it is not JSON at all: its frame may be broken too.
  EXPECT_EQ(BodyError::not_json, read_body("{\"params\":" + std::string(1'000'000, '[')).error);
  EXPECT_EQ(BodyError::not_json, read_body(nested(100) + "C").error);
  EXPECT_EQ(BodyError::not_json, read_body("[[1]").error);
  EXPECT_EQ(BodyError::not_json, read_body("").error);
}

TEST(ReadBody, RefusesATreeThatWouldCostMoreThanItsBudget) {
  // Many small values cost far more as a tree than as text.
  std::string objects = "[";
  for (int i = 0; i < 200'000; ++i)
    objects += "{},";
  objects += "{}]";
  // 200,001 empty objects in about 600 KB of text are refused as too large, while the
  // 10,000,000-byte string below passes.
  EXPECT_EQ(BodyError::too_large, read_body(objects).error);
  // A long text is one value: cheap.
  const ReadBody text = read_body("{\"text\":\"" + std::string(10'000'000, 'x') + "\"}");
  ASSERT_EQ(BodyError::none, text.error);
  EXPECT_EQ(10'000'000u, text.value["text"].get_ref<const std::string&>().size());
  // So are numbers of several digits.
  std::string numbers = "[";
  for (int i = 0; i < 200'000; ++i)
    numbers += "1234567,";
  numbers += "0]";
  EXPECT_EQ(BodyError::none, read_body(numbers).error);
}

TEST(Members, AreCheckedForTheirTypes) {
  const Json message = Json::parse(
      R"({"a": {"s": "x", "n": 3, "neg": -1, "big": 4294967296, "f": 1.5, "b": true}})");
  const Json& a = member(message, "params", "a", Type::object);
  EXPECT_EQ("x", string_member(a, "params.a", "s"));
  EXPECT_EQ(3u, unsigned_member(a, "params.a", "n"));
  // optional_member gives nullptr for a missing member instead of throwing.
  EXPECT_EQ(nullptr, optional_member(a, "params.a", "missing", Type::string));
  const auto refusal = [&](std::string_view name, Type type) {
    try {
      member(a, "params.a", name, type);
    } catch (const TypeError& error) {
      return std::string(error.what());
    }
    return std::string("accepted");
  };
  EXPECT_EQ("params.a.n must be a string", refusal("n", Type::string));
  EXPECT_EQ("params.a.neg must be an integer from 0 to 4294967295",
            refusal("neg", Type::unsigned_integer));
  // 4294967296 is one past the top of the stated range, so it is refused just as a negative number
  // is.
  EXPECT_EQ("params.a.big must be an integer from 0 to 4294967295",
            refusal("big", Type::unsigned_integer));
  EXPECT_EQ("params.a.f must be an integer", refusal("f", Type::integer));
  EXPECT_EQ("params.a.s must be true or false", refusal("s", Type::boolean));
  EXPECT_EQ("params.a.missing is missing", refusal("missing", Type::object));
  // The container must be an object too: asking the string "x" for a member throws.
  EXPECT_THROW(member(a["s"], "params.a.s", "x", Type::string), TypeError);
}

}  // namespace
}  // namespace rovan::protocol
