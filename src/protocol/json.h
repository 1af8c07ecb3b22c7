// Reading a message body as JSON within limits, and reading its members with their types
// checked. Each protocol reports what went wrong in its own form; these say only what it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rovan::protocol {

using Json = nlohmann::json;

/// The deepest nesting of arrays and objects taken in. Copying, comparing and writing a tree
/// recurse over it, so a deeper message is refused before a tree is built.
inline constexpr std::size_t kMaxDepth = 64;
/// What the tree of a message may cost, in bytes of memory for each byte of its text (beyond
/// a small floor). With the text itself and its frame, a message costs at most 20 times its size.
inline constexpr std::size_t kTreeCostFactor = 14;

/// What a body turned out to be.
enum class BodyError {
  none,
  /// The frame itself was refused (the reason says why); there is no body.
  frame,
  /// Not JSON at all: the frame around it may be broken too.
  not_json,
  /// JSON nested deeper than kMaxDepth.
  too_deep,
  /// JSON whose tree would cost more than its budget.
  too_large,
};

struct ReadBody {
  Json value;
  BodyError error = BodyError::none;
  /// What was wrong, for the error reply.
  std::string reason;
};

/// Reads a message body. The depth and the cost of its tree are counted, without recursion,
/// before the tree is built; the tree is built only when both are within their limits.
ReadBody read_body(std::string_view text);

/// A message's body as it is sent: compact, with bytes of its strings that are not UTF-8 replaced.
std::string body_text(const Json& message);

/// A member of a message that is missing or has the wrong type.
class TypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The JSON types a member may be asked to have.
enum class Type { object, array, string, integer, unsigned_integer, boolean };

/// The member `name` of `object`, which must exist and have `type`; throws TypeError naming
/// the member by `path` ("params.textDocument") otherwise. An unsigned integer must also fit
/// in 32 bits, as every count and position of the protocols does.
const Json& member(const Json& object, std::string_view path, std::string_view name, Type type);
/// The same for a member that may be missing (null when it is): present, it must have `type`.
const Json* optional_member(const Json& object, std::string_view path, std::string_view name,
                            Type type);

/// Shorthands for the common cases.
inline const std::string& string_member(const Json& object, std::string_view path,
                                        std::string_view name) {
  return member(object, path, name, Type::string).get_ref<const std::string&>();
}
inline std::uint32_t unsigned_member(const Json& object, std::string_view path,
                                     std::string_view name) {
  return static_cast<std::uint32_t>(
      member(object, path, name, Type::unsigned_integer).get<std::uint64_t>());
}

}  // namespace rovan::protocol
