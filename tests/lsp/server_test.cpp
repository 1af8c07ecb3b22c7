// The server in-process: the protocol's rules for every message, the types of what handlers
// read, and the rule that a rename or a formatting never changes the program.
#include "lsp/server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rovan::lsp {
namespace {

// Runs a Server in the test process: every message it sends goes to sent_ through the callback
// given to its constructor, with a zero duration as its second argument.
class ServerTest : public ::testing::Test {
 protected:
  ServerTest()
      : server_([this](const Json& message) { sent_.push_back(message); },
                std::chrono::milliseconds(0)) {}

  /// Everything the server writes in answer to one body.
  std::vector<Json> send(const std::string& body) {
    // Cleared first so the result holds only what this one body produced.
    sent_.clear();
    // Every body arrives at the same default time point.
    server_.receive(body, Clock::time_point());
    return sent_;
  }
  std::vector<Json> send_message(const Json& message) { return send(message.dump()); }
  /// The one answer to a request; fails unless there is exactly one.
  Json request(const std::string& method, const Json& params, int id = 7) {
    std::vector<Json> answers;
    for (const Json& message :
         send_message({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}})) {
      // Only messages with an id are answers; notifications such as window/logMessage sent
      // alongside are skipped.
      if (message.contains("id"))
        answers.push_back(message);
    }
    EXPECT_EQ(1u, answers.size()) << method;
    // An empty Json is returned for no answer, so the caller can go on after the failed
    // expectation.
    return answers.empty() ? Json() : answers[0];
  }
  void notify(const std::string& method, const Json& params) {
    send_message({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }
  void initialize() { request("initialize", {{"capabilities", Json::object()}}, 1); }
  void open(const std::string& text) {
    notify("textDocument/didOpen",
           {{"textDocument",
             {{"uri", kUri}, {"languageId", "rovan"}, {"version", 1}, {"text", text}}}});
  }
  static Json at(std::size_t line, std::size_t character) {
    return {{"textDocument", {{"uri", kUri}}},
            {"position", {{"line", line}, {"character", character}}}};
  }
  static int code(const Json& answer) { return answer.at("error").at("code").get<int>(); }

  static constexpr const char* kUri = "file:///p.rvn";
  // sent_ is declared before server_, so it is built before the server's callback can use it and
  // outlives the server.
  std::vector<Json> sent_;
  Server server_;
};

TEST_F(ServerTest, AnswersEveryRequestExactlyOnceWhateverItsId) {
  initialize();
  struct Case {
    std::string body;
    Json id;
    int code;
  };
  // The codes are JSON-RPC's: -32700 parse error, -32600 invalid request, -32601 method not found,
  // -32602 invalid params. An id that is neither an integer nor a string is answered with null,
  // and a body nested far past the depth limit is answered as an invalid request, not a parse
  // error.
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":1.5,"method":"shutdown"})", nullptr, -32600},
      {R"({"jsonrpc":"2.0","id":null,"method":"shutdown"})", nullptr, -32600},
      {R"({"jsonrpc":"2.0","id":{"a":1},"method":"shutdown"})", nullptr, -32600},
      {R"({"jsonrpc":"2.0","id":[1],"method":"shutdown"})", nullptr, -32600},
      {R"({"jsonrpc":"2.0","id":true,"method":"shutdown"})", nullptr, -32600},
      {R"({"jsonrpc":"2.0","id":"a","method":1})", "a", -32600},
      {R"({"id":3,"method":"shutdown"})", 3, -32600},
      {R"({"jsonrpc":"1.0","id":3,"method":"shutdown"})", 3, -32600},
      {R"({"jsonrpc":"2.0","id":3,"method":"shutdown","params":5})", 3, -32600},
      {R"({"jsonrpc":"2.0","id":-4})", -4, -32600},
      {R"({"jsonrpc":"2.0","id":4,"method":"nothing"})", 4, -32601},
      {R"({"jsonrpc":"2.0","id":5,"method":"textDocument/hover","params":[]})", 5, -32602},
      {"[]", nullptr, -32600},
      {"1", nullptr, -32600},
      {"{", nullptr, -32700},
      {std::string(100'000, '[') + std::string(100'000, ']'), nullptr, -32600},
  };
  // Each body, even one that cannot be parsed, must produce exactly one answer with the echoed id
  // and the expected code.
  for (const Case& c : cases) {
    const std::vector<Json> answers = send(c.body);
    ASSERT_EQ(1u, answers.size()) << c.body.substr(0, 60);
    EXPECT_EQ(c.id, answers[0].at("id")) << c.body.substr(0, 60);
    EXPECT_EQ(c.code, code(answers[0])) << c.body.substr(0, 60);
  }
  // A notification and a response get nothing; a batch gets its answers in one array.
  EXPECT_EQ(0u, send(R"({"jsonrpc":"2.0","method":"initialized"})").size());
  EXPECT_EQ(0u, send(R"({"jsonrpc":"2.0","id":9,"result":null})").size());
  const std::vector<Json> batch =
      send(R"([{"jsonrpc":"2.0","id":1,"method":"x"},{"jsonrpc":"2.0","method":"y"},2])");
  // In the batch the unknown method x gets -32601, the notification y nothing and the bare 2 gets
  // -32600, so two answers come back in one array.
  ASSERT_EQ(1u, batch.size());
  ASSERT_EQ(2u, batch[0].size());
  EXPECT_EQ(-32601, code(batch[0][0]));
  EXPECT_EQ(-32600, code(batch[0][1]));
}

TEST_F(ServerTest, ChecksTheTypesOfWhatItReads) {
  initialize();
  // A didOpen without a string text opens nothing, and the document stays unknown.
  notify("textDocument/didOpen", {{"textDocument", {{"uri", kUri}, {"version", 1}, {"text", 5}}}});
  // A notification gets no reply, so the one message sent is the log entry.
  ASSERT_EQ(1u, sent_.size());
  EXPECT_EQ("window/logMessage", sent_[0]["method"]);
  for (const char* method : {"textDocument/hover", "textDocument/formatting",
                             "textDocument/prepareRename", "textDocument/documentSymbol"})
    EXPECT_EQ(-32803, code(request(method, at(0, 0)))) << method;
  EXPECT_EQ(-32803, code(request("textDocument/rename", {{"textDocument", {{"uri", kUri}}},
                                                         {"position", at(0, 0)["position"]},
                                                         {"newName", "x"}})));

  open("CONSTANT max, 10\nLOAD s0, max\n");
  // Each position is malformed: a negative line, a fractional character, a line given as a string,
  // a missing character, and an array instead of an object.
  const Json bad_positions[] = {
      {{"line", -1}, {"character", 0}},
      {{"line", 0}, {"character", 1.5}},
      {{"line", "0"}, {"character", 0}},
      {{"line", 0}},
      Json::array(),
  };
  for (const Json& position : bad_positions) {
    for (const char* method :
         {"textDocument/hover", "textDocument/definition", "textDocument/references",
          "textDocument/prepareRename", "textDocument/completion"}) {
      const Json answer =
          request(method, {{"textDocument", {{"uri", kUri}}}, {"position", position}});
      EXPECT_EQ(-32602, code(answer)) << method << " " << position.dump();
    }
  }
  // A non-string uri and a non-string newName are refused as invalid params as well.
  EXPECT_EQ(-32602, code(request("textDocument/hover", {{"textDocument", {{"uri", 5}}},
                                                        {"position", at(0, 0)["position"]}})));
  EXPECT_EQ(-32602, code(request("textDocument/rename", {{"textDocument", {{"uri", kUri}}},
                                                         {"position", at(1, 13)["position"]},
                                                         {"newName", 5}})));
}

TEST_F(ServerTest, AChangeRefusedHalfWayLeavesTheDocumentAsItWas) {
  initialize();
  open("CONSTANT max, 10\nLOAD s0, max\n");
  const Json first = {
      {"range",
       {{"start", {{"line", 1}, {"character", 0}}}, {"end", {{"line", 1}, {"character", 4}}}}},
      {"text", "JUMP"}};
  // This range's start has no character and it has no end, so the whole notification is refused,
  // the valid first change included.
  const Json broken = {{"range", {{"start", {{"line", 0}}}}}, {"text", "x"}};
  notify("textDocument/didChange",
         {{"textDocument", {{"uri", kUri}, {"version", 2}}}, {"contentChanges", {first, broken}}});
  ASSERT_EQ(1u, sent_.size());
  EXPECT_EQ("window/logMessage", sent_[0]["method"]);
  // Nothing changed: the program still assembles, and formatting offers the same text.
  const Json hover = request("textDocument/hover", at(1, 1));
  EXPECT_NE(std::string::npos,
            hover["result"]["contents"]["value"].get<std::string>().find("LOAD"));
  const Json formatted = request("textDocument/formatting", {{"textDocument", {{"uri", kUri}}}});
  ASSERT_EQ(1u, formatted["result"].size());
  EXPECT_NE(std::string::npos,
            formatted["result"][0]["newText"].get<std::string>().find("LOAD s0, max"));
}

class RenameTest : public ServerTest {
 protected:
  /// The rename's edits as "line:character text", or the refusal's message.
  std::string rename(std::size_t line, std::size_t character, const std::string& name) {
    // Positions in the answer count from zero, as in the protocol: renaming max to top gives an
    // edit written "0:9 top;".
    Json params = at(line, character);
    params["newName"] = name;
    const Json answer = request("textDocument/rename", params);
    // A refusal comes back as a protocol error, and its message is returned in place of edits.
    if (answer.contains("error"))
      return answer["error"]["message"];
    std::string edits;
    for (const Json& edit : answer["result"]["changes"][kUri])
      edits += std::to_string(edit["range"]["start"]["line"].get<int>()) + ":" +
               std::to_string(edit["range"]["start"]["character"].get<int>()) + " " +
               edit["newText"].get<std::string>() + ";";
    return edits;
  }
};

TEST_F(RenameTest, IsRefusedWhenTheProgramWouldChange) {
  initialize();
  open("CONSTANT max, 10\nNAMEREG s1, count\nstart: LOAD count, max\nJUMP start\n");
  EXPECT_EQ("0:9 top;2:19 top;", rename(0, 10, "top"));
  EXPECT_EQ("2:0 begin;3:5 begin;", rename(2, 1, "begin"));
  // A constant renamed to a register's name is that register: another word.
  EXPECT_EQ("'s2' cannot be the new name: line 3 would assemble to C120 instead of 0110",
            rename(0, 10, "s2"));
  EXPECT_EQ("'S2' cannot be the new name: line 3 would assemble to C120 instead of 0110",
            rename(0, 10, "S2"));
  EXPECT_EQ("'sA' cannot be the new name: line 3 would assemble to C1A0 instead of 0110",
            rename(0, 10, "sA"));
  EXPECT_EQ("'sF' cannot be the new name: line 3 would assemble to C1F0 instead of 0110",
            rename(0, 10, "sF"));
  // A register name renamed to another register's spelling: the assembler refuses it.
  EXPECT_EQ(
      "'s9' cannot be the new name: line 2 would get the report: Inappropriate register name: s9",
      rename(1, 14, "s9"));
  // Where the words would stay, a name that reads as a register or a word of the language is
  // still refused.
  EXPECT_EQ("'s9' cannot be the new name: it reads as register s9", rename(2, 1, "s9"));
  // NZ, a flag test, counts as a word of the language though it is no mnemonic.
  EXPECT_EQ("'NZ' cannot be the new name: 'NZ' is a word of the language", rename(2, 1, "NZ"));
  // Words of the language are compared regardless of case: load is refused as LOAD.
  EXPECT_EQ("'load' cannot be the new name: 'LOAD' is a word of the language",
            rename(0, 10, "load"));
  EXPECT_EQ("'ENABLE' cannot be the new name: 'ENABLE' is a word of the language",
            rename(0, 10, "ENABLE"));
  // A name already taken is refused whatever it names, a register name or a label.
  EXPECT_EQ("'count' is already the name of a register name", rename(0, 10, "count"));
  EXPECT_EQ("'start' is already the name of a label", rename(0, 10, "start"));
}

TEST_F(ServerTest, FormattingKeepsTheTextAfterAnEndOfFileByte) {
  initialize();
  const std::string text = "start:  LOAD   s0,  01\n  JUMP start\x1a trailing\nkept as it is\n";
  open(text);
  const Json formatted = request("textDocument/formatting", {{"textDocument", {{"uri", kUri}}}});
  ASSERT_EQ(1u, formatted["result"].size()) << formatted.dump();
  const std::string result = formatted["result"][0]["newText"];
  // From the line holding byte 26 on, the text comes back unchanged, the JUMP before that byte
  // included, while the first line is rewritten.
  EXPECT_EQ("  JUMP start\x1a trailing\nkept as it is\n", result.substr(result.find('\n') + 1));
  EXPECT_NE("start:  LOAD   s0,  01", result.substr(0, result.find('\n')));
}

}  // namespace
}  // namespace rovan::lsp
