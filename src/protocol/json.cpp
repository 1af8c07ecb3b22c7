#include "protocol/json.h"

#include <array>

namespace rovan::protocol {
namespace {

// What the parts of a tree cost, as the standard library lays them out on a 64-bit system with
// the allocator's own overhead: a value is 16 bytes, an array element up to twice that while the
// array grows, an object member a tree node with its key, a string or a container a block of
// its own, and a long string its bytes besides.
constexpr std::size_t kArrayElementCost = 32;
constexpr std::size_t kObjectMemberCost = 96;
constexpr std::size_t kObjectCost = 64;
constexpr std::size_t kArrayCost = 32;
constexpr std::size_t kStringCost = 48;
constexpr std::size_t kShortString = 15;
constexpr std::size_t kCostFloor = 64 * 1024;

std::size_t string_cost(std::size_t length) {
  return length > kShortString ? length + 1 + 16 : 0;
}

/// Counts the depth and the cost of a tree as the parser meets its parts. Past a limit it only
/// lets the parser go on to the end, which tells whether the body is JSON at all (a body that
/// is not may be a frame of the wrong length). The parser keeps its own place without
/// recursion, in a bit for each level.
class Counter {
 public:
  explicit Counter(std::size_t budget) : budget_(budget) {}

  bool null() { return value(0); }
  bool boolean(bool) { return value(0); }
  bool number_integer(Json::number_integer_t) { return value(0); }
  bool number_unsigned(Json::number_unsigned_t) { return value(0); }
  bool number_float(Json::number_float_t, const std::string&) { return value(0); }
  bool string(std::string& text) { return value(kStringCost + string_cost(text.size())); }
  bool binary(Json::binary_t&) { return value(0); }
  bool start_object(std::size_t) { return open(false, kObjectCost); }
  bool key(std::string& name) { return spend(kObjectMemberCost + string_cost(name.size())); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(true, kArrayCost); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    error_ = BodyError::not_json;
    reason_ = error.what();
    return false;
  }

  BodyError error() const { return error_; }
  const std::string& reason() const { return reason_; }

 private:
  bool spend(std::size_t bytes) {
    cost_ += bytes;
    if (cost_ > budget_ && error_ == BodyError::none) {
      error_ = BodyError::too_large;
      reason_ = "the message would take more than " + std::to_string(budget_) + " bytes of memory";
    }
    return true;
  }
  /// A value in its container: an array pays for its slot, an object paid with the key.
  bool value(std::size_t own) {
    const bool in_array = depth_ != 0 && depth_ <= kMaxDepth && in_array_[depth_ - 1];
    return spend(own + (in_array ? kArrayElementCost : 0));
  }
  bool open(bool array, std::size_t own) {
    value(own);
    if (depth_ >= kMaxDepth && error_ == BodyError::none) {
      error_ = BodyError::too_deep;
      reason_ = "the message is nested deeper than " + std::to_string(kMaxDepth) + " levels";
    }
    if (depth_ < kMaxDepth)
      in_array_[depth_] = array;
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  std::size_t budget_;
  std::size_t cost_ = 0;
  std::size_t depth_ = 0;
  std::array<bool, kMaxDepth> in_array_{};
  BodyError error_ = BodyError::none;
  std::string reason_;
};

const char* type_name(Type type) {
  switch (type) {
    case Type::object:
      return "an object";
    case Type::array:
      return "an array";
    case Type::string:
      return "a string";
    case Type::integer:
      return "an integer";
    case Type::unsigned_integer:
      return "an integer from 0 to 4294967295";
    case Type::boolean:
      return "true or false";
  }
  return "";
}

bool has_type(const Json& value, Type type) {
  switch (type) {
    case Type::object:
      return value.is_object();
    case Type::array:
      return value.is_array();
    case Type::string:
      return value.is_string();
    case Type::integer:
      return value.is_number_integer();
    case Type::unsigned_integer:
      return value.is_number_unsigned() && value.get<std::uint64_t>() <= 0xFFFFFFFFu;
    case Type::boolean:
      return value.is_boolean();
  }
  return false;
}

std::string member_path(std::string_view path, std::string_view name) {
  return std::string(path) + (path.empty() ? "" : ".") + std::string(name);
}

}  // namespace

ReadBody read_body(std::string_view text) {
  ReadBody body;
  Counter counter(kTreeCostFactor * text.size() + kCostFloor);
  if (!Json::sax_parse(text.begin(), text.end(), &counter) || counter.error() != BodyError::none) {
    body.error = counter.error() == BodyError::none ? BodyError::not_json : counter.error();
    body.reason = counter.reason();
    return body;
  }
  body.value = Json::parse(text.begin(), text.end(), nullptr, false);
  if (body.value.is_discarded()) {
    body.error = BodyError::not_json;
    body.reason = "the message is not JSON";
  }
  return body;
}

const Json* optional_member(const Json& object, std::string_view path, std::string_view name,
                            Type type) {
  if (!object.is_object())
    throw TypeError(std::string(path.empty() ? "the message" : path) + " must be an object");
  const auto found = object.find(name);
  if (found == object.end())
    return nullptr;
  if (!has_type(*found, type))
    throw TypeError(member_path(path, name) + " must be " + type_name(type));
  return &*found;
}

const Json& member(const Json& object, std::string_view path, std::string_view name, Type type) {
  const Json* found = optional_member(object, path, name, type);
  if (found == nullptr)
    throw TypeError(member_path(path, name) + " is missing");
  return *found;
}

std::string body_text(const Json& message) {
  return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace rovan::protocol
