// The language server: the protocol's lifecycle, the open documents and the answers from runs
// of the assembler on them. It reads no file: the client sends every text. The only files it
// writes are a large text's pass files, private and temporary (`MemoryFiles`).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "lsp/analysis.h"
#include "lsp/text.h"
#include "protocol/json.h"

namespace rovan::lsp {

using Clock = std::chrono::steady_clock;
using Json = protocol::Json;

class Server {
 public:
  /// `send` takes each message for the client; a run follows a change once no other change
  /// has come for `debounce`.
  Server(std::function<void(const Json&)> send, Clock::duration debounce);

  /// One message from the client, or what was refused in its place: every request gets
  /// exactly one answer, and so does every refused frame or body (with a null id).
  void receive(const protocol::ReadBody& message, Clock::time_point now);
  /// The same for a body not yet read.
  void receive(std::string_view body, Clock::time_point now) {
    receive(protocol::read_body(body), now);
  }
  /// Runs the assembler on the documents whose quiet time is over and publishes their
  /// diagnostics; gives the time of the next run due, if any.
  std::optional<Clock::time_point> run_due(Clock::time_point now);

  /// The exit notification has come.
  bool exiting() const { return exiting_; }
  /// The status to exit with: 0 after a shutdown request, 1 otherwise.
  int exit_status() const { return shut_down_ ? 0 : 1; }

 private:
  struct Document {
    std::string text;
    std::optional<std::int64_t> version;
    bool pending = false;
    Clock::time_point due;
    /// The latest run, and the latest that got past pass 4 and pass 6; often all one.
    std::shared_ptr<const Analysis> latest;
    std::shared_ptr<const Analysis> resolved;
    std::shared_ptr<const Analysis> logged;
  };

  /// The answer to one message, if it needs one.
  std::optional<Json> handle(const Json& message, Clock::time_point now);
  Json request(const std::string& method, const Json& params);
  void notification(const std::string& method, const Json& params, Clock::time_point now);

  Json initialize(const Json& params);
  void open(const Json& params);
  /// Tells the client, which sees no answer to a notification, why one was refused.
  void log_refusal(const std::string& method, std::string_view why);
  void change(const Json& params, Clock::time_point now);
  void close(const Json& params);
  Json hover(const Json& params);
  Json definition(const Json& params);
  Json references(const Json& params);
  Json prepare_rename(const Json& params);
  Json rename(const Json& params);
  Json document_symbols(const Json& params);
  Json completion(const Json& params);
  Json formatting(const Json& params);

  /// The document a request names, its pending change run first so the answer is current.
  Document& document(const Json& params);
  void run(const std::string& uri, Document& document);
  void publish(const std::string& uri, const Document& document);

  std::function<void(const Json&)> send_;
  Clock::duration debounce_;
  Encoding encoding_ = Encoding::utf16;
  bool initialized_ = false;
  bool shut_down_ = false;
  bool exiting_ = false;
  std::map<std::string, Document> documents_;
};

}  // namespace rovan::lsp
