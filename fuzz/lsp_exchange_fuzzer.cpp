// Fuzz target: whole exchanges with the language server, as a client would hold them
// (initialize, open, change, requests), the input choosing each message and how it is broken,
// in its JSON (a member of another type, a strange id, deep nesting, a batch) or in its frame
// (a header refused, a length one byte off). Every request whose frame was intact must get
// exactly one answer with its id, no answer may carry an id that was never sent, and the
// server must still answer at the end.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "lsp/server.h"
#include "protocol/framing.h"
#include "protocol/message_reader.h"

namespace {

using rovan::lsp::Json;

constexpr const char* kUri = "file:///fuzz.rvn";

const char* const kPrograms[] = {
    ("CONSTANT max, 10\nNAMEREG s1, count\nstart: LOAD count, max\n  ADD count, 01\n"
     "  JUMP NZ, start\n  OUTPUT count, (s2)\n"),
    "loop: INPUT s0, 01\n OUTPUT s0, 02\n JUMP loop\n",
    "LOAD s0, nowhere\nJUMP missing\n",
    "ADDRESS 10\nfirst: RETURN\n\x1a after the end\nLOAD s0, 01\n",
    "\r\nCONSTANT a, FF\r\nLOAD s3, a ; comment\r\n",
    "",
};

const char* const kMethods[] = {
    "textDocument/hover",
    "textDocument/definition",
    "textDocument/references",
    "textDocument/prepareRename",
    "textDocument/rename",
    "textDocument/documentSymbol",
    "textDocument/completion",
    "textDocument/formatting",
    "initialize",
    "shutdown",
    "textDocument/didOpen",
    "textDocument/didChange",
    "textDocument/didClose",
    "initialized",
    "$/cancelRequest",
    "rovan/unknown",
};

const char* const kNames[] = {"top",   "s2",    "S2",  "sA", "sF",  "LOAD", "NZ",
                              "count", "start", "max", "",   "a b", "x;",   "1F"};

/// A value of any type, for a member that the client got wrong.
Json strange_value(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange(0, 9)) {
    case 0:
      return nullptr;
    case 1:
      return data.ConsumeBool();
    case 2:
      return data.ConsumeIntegral<std::int64_t>();
    case 3:
      return 1.5;
    case 4:
      return data.ConsumeRandomLengthString(40);
    case 5:
      return Json::array();
    case 6:
      return Json::object();
    case 7:
      return -1;
    case 8:
      return 4294967296ULL;
    default:
      return Json::array({Json::object({{"line", 0}})});
  }
}

Json position(FuzzedDataProvider& data) {
  return {{"line", data.ConsumeIntegralInRange(0, 8)},
          {"character", data.ConsumeIntegralInRange(0, 30)}};
}

Json text(FuzzedDataProvider& data) {
  if (data.ConsumeBool())
    return kPrograms[data.ConsumeIntegralInRange<std::size_t>(0, std::size(kPrograms) - 1)];
  return data.ConsumeRandomLengthString(200);
}

/// The params a well-behaved client would send with `method`.
Json params_of(const std::string& method, FuzzedDataProvider& data) {
  const Json document = {{"uri", kUri}};
  if (method == "initialize") {
    Json params = {{"capabilities", Json::object()}};
    if (data.ConsumeBool())
      params["capabilities"]["general"]["positionEncodings"] = {"utf-8"};
    return params;
  }
  if (method == "textDocument/didOpen")
    return {{"textDocument",
             {{"uri", kUri}, {"languageId", "rovan"}, {"version", 1}, {"text", text(data)}}}};
  if (method == "textDocument/didChange") {
    Json changes = Json::array();
    for (int i = data.ConsumeIntegralInRange(0, 3); i > 0; --i) {
      Json change = {{"text", text(data)}};
      if (data.ConsumeBool())
        change["range"] = {{"start", position(data)}, {"end", position(data)}};
      changes.push_back(change);
    }
    return {{"textDocument", {{"uri", kUri}, {"version", 2}}}, {"contentChanges", changes}};
  }
  Json params = {{"textDocument", document}, {"position", position(data)}};
  if (method == "textDocument/rename")
    params["newName"] = kNames[data.ConsumeIntegralInRange<std::size_t>(0, std::size(kNames) - 1)];
  if (method == "textDocument/references")
    params["context"] = {{"includeDeclaration", data.ConsumeBool()}};
  return params;
}

/// Every value within `message` but the message itself, each as likely to be broken.
std::vector<Json*> parts_of(Json& message) {
  std::vector<Json*> parts;
  std::vector<Json*> open = {&message};
  while (!open.empty()) {
    Json* at = open.back();
    open.pop_back();
    if (at != &message)
      parts.push_back(at);
    if (at->is_object() || at->is_array()) {
      for (Json& inner : *at)
        open.push_back(&inner);
    }
  }
  return parts;
}

Json* some_part(Json& message, FuzzedDataProvider& data) {
  std::vector<Json*> parts = parts_of(message);
  if (parts.empty())
    return &message;
  return parts[data.ConsumeIntegralInRange<std::size_t>(0, parts.size() - 1)];
}

/// The message broken at the JSON level, as the input says.
void break_json(Json& message, FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange(0, 8)) {
    case 0:
    case 1:
      return;  // left as it is
    case 2:
    case 3:
      *some_part(message, data) = strange_value(data);
      return;
    case 4:
      if (message.is_object())
        message["id"] = strange_value(data);
      return;
    case 5: {
      Json* at = some_part(message, data);
      if (at->is_object() && !at->empty())
        at->erase(at->begin());
      return;
    }
    case 6: {
      // Nesting around a part: within the limit, or past it.
      Json deep = strange_value(data);
      for (int i = data.ConsumeBool() ? 70 : 10; i > 0; --i)
        deep = Json::array({deep});
      *some_part(message, data) = deep;
      return;
    }
    case 7:
      message = Json::array({message});
      return;
    default:
      if (message.is_object())
        message.erase("jsonrpc");
      return;
  }
}

/// An exit notification ends the exchange early; the exchange ends with a request instead.
void keep_from_exiting(Json& message) {
  if (message.is_array()) {
    for (Json& one : message)
      keep_from_exiting(one);
  } else if (message.is_object() && message.contains("method") && message["method"] == "exit") {
    message["method"] = "rovan/unknown";
  }
}

/// How a frame is broken.
enum class Frame {
  intact,
  no_length,
  twice,
  plus,
  thirteen_digits,
  long_header,
  bare_lf,
  longer,
  shorter,
  count,
};

std::string framed(const std::string& body, Frame how) {
  const std::string length = std::to_string(body.size());
  switch (how) {
    case Frame::intact:
    case Frame::count:
      break;
    case Frame::no_length:
      return "Content-Type: application/json\r\n\r\n" + body;
    case Frame::twice:
      return "Content-Length: " + length + "\r\nContent-Length: " + length + "\r\n\r\n" + body;
    case Frame::plus:
      return "Content-Length: +" + length + "\r\n\r\n" + body;
    case Frame::thirteen_digits:
      return "Content-Length: " + std::string(13 - std::min<std::size_t>(13, length.size()), '0') +
             length + "\r\n\r\n" + body;
    case Frame::long_header:
      return "Content-Length: " + length + "\r\nX-Pad: " + std::string(9000, 'p') + "\r\n\r\n" +
             body;
    case Frame::bare_lf:
      return "Content-Length: " + length + "\n\n" + body;
    case Frame::longer:
      return "Content-Length: " + std::to_string(body.size() + 1) + "\r\n\r\n" + body;
    case Frame::shorter:
      return "Content-Length: " + std::to_string(body.size() - 1) + "\r\n\r\n" + body;
  }
  return rovan::protocol::frame(body);
}

std::size_t depth_of(const std::string& body) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

bool valid_id(const Json& message) {
  return message.contains("id") && (message["id"].is_string() || message["id"].is_number_integer());
}

/// The ids that must be answered once each for one intact body, as the server reads it.
void expect_answers(const std::string& text, std::map<std::string, int>& expected) {
  if (depth_of(text) > rovan::protocol::kMaxDepth)
    return;  // refused whole, with a null id
  const Json body = Json::parse(text);
  const auto one = [&](const Json& message) {
    if (!message.is_object() || !valid_id(message))
      return;
    if (!message.contains("method") && (message.contains("result") || message.contains("error")))
      return;
    ++expected[message["id"].dump()];
  };
  if (body.is_array()) {
    for (const Json& message : body)
      one(message);
  } else {
    one(body);
  }
}

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "exchange broken: %s\n", why.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  std::map<std::string, int> expected;
  std::map<std::string, int> answered;
  const auto count_answer = [&](const Json& answer) {
    if (answer.contains("id") && !answer["id"].is_null())
      ++answered[answer["id"].dump()];
  };
  rovan::lsp::Server server(
      [&](const Json& message) {
        rovan::protocol::body_text(message);
        if (message.is_array()) {
          for (const Json& answer : message)
            count_answer(answer);
        } else {
          count_answer(message);
        }
      },
      std::chrono::milliseconds(100));
  rovan::protocol::MessageReader reader;
  auto now = rovan::lsp::Clock::time_point();
  // To see a finding's exchange: ROVAN_EXCHANGE_DUMP=FILE and the finding as the only input.
  const char* dump_path = std::getenv("ROVAN_EXCHANGE_DUMP");
  std::FILE* dump = dump_path != nullptr ? std::fopen(dump_path, "wb") : nullptr;
  const auto deliver = [&](const std::string& stream, std::size_t piece) {
    if (dump != nullptr)
      std::fwrite(stream.data(), 1, stream.size(), dump);
    for (std::size_t at = 0; at < stream.size() && !server.exiting(); at += piece) {
      reader.feed(std::string_view(stream).substr(at, piece));
      rovan::protocol::ReadBody message;
      while (!server.exiting() && reader.next(message))
        server.receive(message, now);
    }
  };

  // The exchange: a client that starts as it should, then does what the input says.
  std::vector<Json> messages = {{{"jsonrpc", "2.0"},
                                 {"id", 0},
                                 {"method", "initialize"},
                                 {"params", {{"capabilities", Json::object()}}}},
                                {{"jsonrpc", "2.0"},
                                 {"method", "textDocument/didOpen"},
                                 {"params", params_of("textDocument/didOpen", data)}}};
  for (int id = 1; id < 30 && data.remaining_bytes() > 0; ++id) {
    const std::string method =
        kMethods[data.ConsumeIntegralInRange<std::size_t>(0, std::size(kMethods) - 1)];
    Json message = {{"jsonrpc", "2.0"}, {"method", method}, {"params", params_of(method, data)}};
    if (!method.starts_with("textDocument/did") && method != "initialized" &&
        method != "$/cancelRequest")
      message["id"] = id;
    messages.push_back(std::move(message));
  }
  const std::size_t piece = data.ConsumeIntegralInRange<std::size_t>(1, 4096);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    Json& message = messages[i];
    if (i >= 1)
      break_json(message, data);
    keep_from_exiting(message);
    const std::string body = rovan::protocol::body_text(message);
    Frame how = Frame::intact;
    if (data.ConsumeBool())
      how = static_cast<Frame>(
          data.ConsumeIntegralInRange<int>(1, static_cast<int>(Frame::count) - 1));
    // Cut short, only an object or an array is sure not to parse.
    if (how == Frame::shorter && !body.ends_with('}') && !body.ends_with(']'))
      how = Frame::intact;
    // A text that names a header could be taken for the next frame while the reader looks
    // for one: such a message is sent intact.
    std::string lower = body;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find("content-length") != std::string::npos)
      how = Frame::intact;
    if (how == Frame::intact)
      expect_answers(body, expected);
    deliver(framed(body, how), piece);
    now += std::chrono::milliseconds(data.ConsumeIntegralInRange(0, 200));
    server.run_due(now);
  }
  if (server.exiting())
    fail("the server exited without being asked to");
  // Still there: one more request is answered.
  const Json last = {{"jsonrpc", "2.0"},
                     {"id", "last"},
                     {"method", "textDocument/hover"},
                     {"params", params_of("textDocument/hover", data)}};
  ++expected[Json("last").dump()];
  deliver(rovan::protocol::frame(last.dump()), piece);
  if (dump != nullptr)
    std::fclose(dump);
  for (const auto& [id, count] : answered) {
    if (expected[id] != count)
      fail("id " + id + " answered " + std::to_string(count) + " times, sent " +
           std::to_string(expected[id]) + " times");
  }
  for (const auto& [id, count] : expected) {
    if (answered[id] != count)
      fail("id " + id + " answered " + std::to_string(answered[id]) + " times, sent " +
           std::to_string(count) + " times");
  }
  return 0;
}
