/*
 * Serves a language client for any number of open documents. `receive` takes a decoded body, and
 * `handle` checks the JSON-RPC envelope before passing requests to `request`, which uses a table
 * of member pointers, or notifications to `notification`. Each Document keeps its text and up to
 * three results of `analyse`: `latest`, `resolved` (the newest to reach pass 4) and `logged` (the
 * newest to reach pass 6). Answers come from the newest run that got far enough, with its lines
 * mapped to the current text through `LineMap` and `View`. An edit only marks a document pending
 * with a due time; `run_due`, or the next request on that document, runs the assembler, and
 * `publish` sends the reports as diagnostics.
 */
#include "lsp/server.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <new>

#include "isa/machine.h"
#include "isa/text.h"
#include "isa/version.h"
#include "lsp/effects.h"
#include "model/text.h"
#include "protocol/json.h"

namespace rovan::lsp {
namespace {

using protocol::member;
using protocol::optional_member;
using protocol::string_member;
using protocol::Type;
using protocol::TypeError;
using protocol::unsigned_member;

// The protocol's error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;
constexpr int kRequestFailed = -32803;

// The protocol's kinds of symbols and completions used here.
constexpr int kSymbolFunction = 12;
constexpr int kSymbolConstant = 14;
constexpr int kCompletionKeyword = 14;
constexpr int kCompletionVariable = 6;
constexpr int kCompletionConstant = 21;
constexpr int kCompletionFunction = 3;
constexpr int kCompletionEnumMember = 20;

/// A request refused with a code and a reason for the user.
struct Refusal {
  // Request handlers throw this; `handle` catches it and turns it into an error response with the
  // same code.
  int code;
  std::string message;
};

// The id may be null when the message's own id could not be read.
Json error_response(const Json& id, int code, std::string_view message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

/// The document a request or notification names.
const std::string& uri_of(const Json& params) {
  return string_member(member(params, "params", "textDocument", Type::object),
                       "params.textDocument", "uri");
}

/// The position a request names.
Position position_of(const Json& params) {
  const Json& position = member(params, "params", "position", Type::object);
  return {unsigned_member(position, "params.position", "line"),
          unsigned_member(position, "params.position", "character")};
}

/// Which lines of a text a run saw are still the same lines of the text now: those before the
/// first change and after the last. Positions on any other line are not trusted.
class LineMap {
 public:
  LineMap(const Lines& then, const Lines& now)
      : then_count_(then.count()), now_count_(now.count()) {
    // The run of the text as it is now: every line is the same.
    if (&then == &now) {
      prefix_ = then_count_;
      return;
    }
    const std::size_t shorter = std::min(then_count_, now_count_);
    while (prefix_ < shorter && then.line(prefix_) == now.line(prefix_))
      ++prefix_;
    // Bounding the suffix by what the prefix left stops a line from being counted in both. Without
    // it, an insertion into repeated lines could map one line twice.
    while (suffix_ < shorter - prefix_ &&
           then.line(then_count_ - 1 - suffix_) == now.line(now_count_ - 1 - suffix_))
      ++suffix_;
  }
  std::optional<std::size_t> to_now(std::size_t line) const {
    if (line < prefix_)
      return line;
    // The upper test excludes lines past the end of the old text.
    if (line >= then_count_ - suffix_ && line < then_count_)
      return line - then_count_ + now_count_;
    return std::nullopt;
  }
  std::optional<std::size_t> to_then(std::size_t line) const {
    if (line < prefix_)
      return line;
    if (line >= now_count_ - suffix_ && line < now_count_)
      return line - now_count_ + then_count_;
    return std::nullopt;
  }

 private:
  std::size_t then_count_;
  std::size_t now_count_;
  std::size_t prefix_ = 0;
  std::size_t suffix_ = 0;
};

/// A run's answers seen from the text as it is now.
struct View {
  const Analysis& analysis;
  const Lines& now;
  LineMap map;
  Encoding encoding;

  // A View holds references only, so the run and the current lines must outlive it.
  View(const Analysis& run, const Lines& text_now, Encoding units)
      : analysis(run), now(text_now), map(run.lines, text_now), encoding(units) {}

  Json position(std::size_t line, std::size_t byte) const {
    // The byte offset is turned into the client's position units (UTF-8 or UTF-16 code units).
    return {{"line", line}, {"character", now.character(line, byte, encoding)}};
  }
  /// The range of a span of a line the run saw, or null when that line has changed since.
  Json range(std::size_t then_line, FieldSpan span) const {
    const auto line = map.to_now(then_line);
    if (!line)
      return nullptr;
    return {{"start", position(*line, span.offset)},
            {"end", position(*line, span.offset + span.length)}};
  }
  /// The occurrence of a name at a position of the text now, if the run saw one there.
  const Occurrence* occurrence_at(Position where) const {
    const std::size_t line = where.line;
    if (line >= now.count())
      return nullptr;
    const auto then = map.to_then(line);
    if (!then)
      return nullptr;
    // The end test is inclusive, so a cursor just after a name's last character still finds the
    // name.
    const std::size_t byte = byte_of_character(now.line(line), where.character, encoding);
    for (const Occurrence& occurrence : analysis.occurrences) {
      if (occurrence.line == *then && byte >= occurrence.span.offset &&
          byte <= occurrence.span.offset + occurrence.span.length)
        return &occurrence;
    }
    return nullptr;
  }
  /// The statement on a line of the text now, if the run saw that line as it is.
  const Statement* statement_at(std::size_t line) const {
    const auto then = map.to_then(line);
    if (!then)
      return nullptr;
    const auto& statements = analysis.statements;
    // The binary search relies on statements being ordered by line, and it matches only a
    // statement on exactly that line.
    const auto found = std::lower_bound(
        statements.begin(), statements.end(), *then,
        [](const Statement& statement, std::size_t value) { return statement.line < value; });
    return found != statements.end() && found->line == *then ? &*found : nullptr;
  }
  Json location(const std::string& uri, const Occurrence& occurrence) const {
    Json place = range(occurrence.line, occurrence.span);
    if (place.is_null())
      return nullptr;
    return {{"uri", uri}, {"range", place}};
  }
};

/// The latest run that got at least as far as `passes`, if any.
const Analysis* run_reaching(const std::shared_ptr<const Analysis>& latest,
                             const std::shared_ptr<const Analysis>& resolved,
                             const std::shared_ptr<const Analysis>& logged, int passes) {
  // The order is newest first: `latest` wins whenever it reached the passes, and older kept runs
  // are only a fallback.
  for (const auto* run : {&latest, &resolved, &logged}) {
    if (*run && (*run)->passes_done >= passes)
      return run->get();
  }
  return nullptr;
}

std::string_view kind_name(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::label:
      return "label";
    case SymbolKind::constant:
      return "constant";
    case SymbolKind::register_name:
      return "register name";
  }
  return "";
}

/// The text with every occurrence of a symbol replaced by a new name.
std::string renamed_text(const Analysis& run, std::size_t symbol, const std::string& name) {
  const Lines& lines = run.lines;
  std::vector<std::pair<std::size_t, std::size_t>> places;
  for (const Occurrence& occurrence : run.occurrences) {
    if (occurrence.symbol == symbol) {
      // Offsets are in bytes of the run's own text, matching the byte spans of occurrences. The
      // spans are sorted so the copy below walks the text once, front to back.
      const std::size_t start = lines.offset({occurrence.line, 0}, Encoding::utf8);
      places.emplace_back(start + occurrence.span.offset, occurrence.span.length);
    }
  }
  std::sort(places.begin(), places.end());
  std::string text;
  std::size_t done = 0;
  for (const auto& [start, length] : places) {
    // For example, name "start" for spans (10,4) and (40,4) gives text[0,10) + start + text[14,40)
    // + start + text from 44 on.
    text.append(run.text, done, start - done);
    text.append(name);
    done = start + length;
  }
  text.append(run.text, done);
  return text;
}

/// s0 to sF in either case, as the assembler reads a register.
bool reads_as_register(std::string_view name) {
  return isa::register_named_in_any_case(name).has_value();
}

/// A mnemonic, a directive, a keyword or a flag test, in any case.
bool is_language_word(std::string_view name) {
  // The three word lists are rebuilt on every call, and the name is upper-cased so any spelling
  // matches.
  const std::string word = to_upper(name);
  for (const auto& words : {statement_words(), keywords(), conditions()}) {
    if (std::find(words.begin(), words.end(), word) != words.end())
      return true;
  }
  return false;
}

/// How a statement assembled, for a reason given to the user.
std::string assembled_as(const Analysis& run, const Statement& statement) {
  // A placed statement shows its hex word; any other shows its operand values in quotes.
  if (statement.word)
    return isa::hex_word(*statement.word);
  const std::string& op1 = run.op1_value(statement);
  const std::string& op2 = run.op2_value(statement);
  return op2.empty() ? "'" + op1 + "'" : "'" + op1 + ", " + op2 + "'";
}

std::string word_text(std::uint16_t word) {
  // The high byte's two hex digits come first, then the low byte's.
  return hex2(word >> 8) + hex2(word & 0xFF);
}

/// Why `after` is not the same program as `before`, if it is not. It must assemble as far,
/// with the same reports (`new_name` read as `old_name` in their texts), each statement at the
/// same address to the same word and operand values, and to the same memory image.
std::optional<std::string> difference(const Analysis& before, const Analysis& after,
                                      std::string_view old_name = {},
                                      std::string_view new_name = {}) {
  // Reports are compared in order. In each new report text, the new name is put back as the old
  // one first, so a message quoting the symbol still matches. The search resumes after the
  // inserted old name.
  for (std::size_t i = 0; i < after.reports.size(); ++i) {
    const Report& report = after.reports[i];
    std::string text = report.text;
    for (std::size_t at = new_name.empty() ? std::string::npos : text.find(new_name);
         at != std::string::npos; at = text.find(new_name, at + old_name.size()))
      text.replace(at, new_name.size(), old_name);
    if (i >= before.reports.size() || before.reports[i].line != report.line ||
        before.reports[i].text != text)
      return "line " + std::to_string(report.line + 1) + " would get the report: " + report.text;
  }
  // Every report of `after` matched, but `before` may still have more reports, or the run may have
  // stopped at a different pass.
  if (after.reports.size() != before.reports.size() || after.passes_done != before.passes_done)
    return std::string("it would assemble differently");
  if (after.statements.size() != before.statements.size())
    return std::string("it would change the number of statements");
  for (std::size_t i = 0; i < after.statements.size(); ++i) {
    const Statement& was = before.statements[i];
    const Statement& is = after.statements[i];
    // A definition keeps the name itself among its values.
    const auto same_value = [&](const std::string& then, const std::string& now) {
      return then == now || (!new_name.empty() && now == new_name && then == old_name);
    };
    if (was.address != is.address || was.word != is.word ||
        !same_value(before.op1_value(was), after.op1_value(is)) ||
        !same_value(before.op2_value(was), after.op2_value(is)))
      return "line " + std::to_string(is.line + 1) + " would assemble to " +
             assembled_as(after, is) + " instead of " + assembled_as(before, was);
  }
  if (before.image.has_value() != after.image.has_value())
    return std::string("it would assemble differently");
  if (before.image) {
    for (std::size_t address = 0; address < before.image->words.size(); ++address) {
      if (before.image->words[address] != after.image->words[address])
        return "the word at address " + hex2(static_cast<int>(address)) + " would be " +
               word_text(after.image->words[address]) + " instead of " +
               word_text(before.image->words[address]);
    }
  }
  return std::nullopt;
}

/// The answer about the name at the request's position, as the run saw it; null when the run
/// saw no name there or there is no run.
template <typename Answer>
Json answer_at_name(const Analysis* run, const Lines& now, Encoding encoding, const Json& params,
                    Answer answer) {
  // With no run, or no name under the cursor, the answer is null rather than an error.
  if (run == nullptr)
    return nullptr;
  const View view(*run, now, encoding);
  const Occurrence* occurrence = view.occurrence_at(position_of(params));
  return occurrence == nullptr ? Json(nullptr) : answer(view, *occurrence);
}

}  // namespace

Server::Server(std::function<void(const Json&)> send, Clock::duration debounce)
    : send_(std::move(send)), debounce_(debounce) {}

void Server::receive(const protocol::ReadBody& message, Clock::time_point now) {
  // Framing and parse failures are answered with a null id, because no id could be read.
  switch (message.error) {
    case protocol::BodyError::none:
      break;
    case protocol::BodyError::frame:
      send_(error_response(nullptr, kParseError, "unreadable frame: " + message.reason));
      return;
    case protocol::BodyError::not_json:
      send_(error_response(nullptr, kParseError, "the message is not JSON: " + message.reason));
      return;
    case protocol::BodyError::too_deep:
    case protocol::BodyError::too_large:
      send_(error_response(nullptr, kInvalidRequest, message.reason));
      return;
  }
  const Json& value = message.value;
  if (!value.is_array()) {
    if (auto answer = handle(value, now))
      send_(*answer);
    return;
  }
  // An empty batch gets a single error, not an empty array.
  if (value.empty()) {
    send_(error_response(nullptr, kInvalidRequest, "an empty batch"));
    return;
  }
  // A batch: each message is handled as if it had come alone, and the answers go back together.
  Json answers = Json::array();
  for (const Json& one : value) {
    if (auto answer = handle(one, now))
      answers.push_back(std::move(*answer));
  }
  // A batch holding only notifications sends nothing back.
  if (!answers.empty())
    send_(answers);
}

std::optional<Json> Server::handle(const Json& message, Clock::time_point now) {
  if (!message.is_object())
    return error_response(nullptr, kInvalidRequest, "a message must be an object");
  const auto id_member = message.find("id");
  const bool has_id = id_member != message.end();
  // An id that is neither a string nor an integer is answered with a null id.
  const bool valid_id = has_id && (id_member->is_string() || id_member->is_number_integer());
  const Json id = valid_id ? *id_member : Json(nullptr);
  const auto method_member = message.find("method");
  if (method_member == message.end()) {
    // A response to a request of ours would land here, but the server sends none.
    if (message.contains("result") || message.contains("error"))
      return std::nullopt;
    return error_response(id, kInvalidRequest, "not a request or notification");
  }
  if (has_id && !valid_id)
    return error_response(nullptr, kInvalidRequest, "the id must be a string or an integer");
  const auto version = message.find("jsonrpc");
  // Each envelope check may set `wrong`. The params test runs last, so its text is the one
  // reported when several fail.
  const char* wrong = nullptr;
  if (version == message.end() || *version != "2.0")
    wrong = "the message must say \"jsonrpc\": \"2.0\"";
  else if (!method_member->is_string())
    wrong = "the method must be a string";
  const auto params_member = message.find("params");
  // The static empty object lets `params` be a reference even when the member is absent.
  static const Json kNoParams = Json::object();
  if (params_member != message.end() && !params_member->is_object() && !params_member->is_array())
    wrong = "the params must be an object or an array";
  if (wrong != nullptr) {
    // A notification that is not one cannot be answered.
    if (!has_id)
      return std::nullopt;
    return error_response(id, kInvalidRequest, wrong);
  }
  const std::string& method = method_member->get_ref<const std::string&>();
  const Json& params = params_member == message.end() ? kNoParams : *params_member;
  // A notification has no id to answer, so a failure is logged through window/logMessage instead.
  // Out-of-memory is rethrown to the caller of `receive`.
  if (!has_id) {
    try {
      notification(method, params, now);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& error) {
      log_refusal(method, error.what());
    }
    return std::nullopt;
  }
  try {
    // Before initialization only `initialize` passes. After shutdown every request is refused.
    if (!initialized_ && method != "initialize")
      throw Refusal{kServerNotInitialized, "the server is not initialized"};
    if (shut_down_)
      throw Refusal{kInvalidRequest, "the server has been shut down"};
    return Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", request(method, params)}};
  } catch (const Refusal& refusal) {
    return error_response(id, refusal.code, refusal.message);
  } catch (const TypeError& error) {
    return error_response(id, kInvalidParams, std::string("invalid parameters: ") + error.what());
  } catch (const std::bad_alloc&) {
    return error_response(id, kInternalError, "out of memory");
  } catch (const std::exception& error) {
    return error_response(id, kInternalError, error.what());
  }
}

void Server::log_refusal(const std::string& method, std::string_view why) {
  // Type 1 in window/logMessage is an error message.
  constexpr int kMessageError = 1;
  send_({{"jsonrpc", "2.0"},
         {"method", "window/logMessage"},
         {"params",
          {{"type", kMessageError},
           {"message", "rovan-lsp: " + method + " refused: " + std::string(why)}}}});
}

Json Server::request(const std::string& method, const Json& params) {
  if (method == "initialize")
    return initialize(params);
  if (method == "shutdown") {
    // Dropping all documents frees their runs. Later requests are refused in `handle`.
    shut_down_ = true;
    documents_.clear();
    return nullptr;
  }
  using Handler = Json (Server::*)(const Json&);
  // A linear search over eight names picks the member function to call.
  static constexpr std::pair<std::string_view, Handler> kRequests[] = {
      {"textDocument/hover", &Server::hover},
      {"textDocument/definition", &Server::definition},
      {"textDocument/references", &Server::references},
      {"textDocument/prepareRename", &Server::prepare_rename},
      {"textDocument/rename", &Server::rename},
      {"textDocument/documentSymbol", &Server::document_symbols},
      {"textDocument/completion", &Server::completion},
      {"textDocument/formatting", &Server::formatting},
  };
  for (const auto& [name, handler] : kRequests) {
    if (name == method)
      return (this->*handler)(params);
  }
  throw Refusal{kMethodNotFound, "unknown method: " + method};
}

void Server::notification(const std::string& method, const Json& params, Clock::time_point now) {
  // `exit` is honoured even before initialization or after shutdown. Every other notification is
  // ignored in those states.
  if (method == "exit") {
    exiting_ = true;
    return;
  }
  if (!initialized_ || shut_down_)
    return;
  if (method == "textDocument/didOpen")
    open(params);
  else if (method == "textDocument/didChange")
    change(params, now);
  else if (method == "textDocument/didClose")
    close(params);
  // Every other notification ("initialized", "$/cancelRequest", saves) needs nothing.
}

Json Server::initialize(const Json& params) {
  if (initialized_)
    throw Refusal{kInvalidRequest, "initialize was already received"};
  // Params given as an array carry no capabilities, so `encoding_` stays as it was.
  const Json* capabilities = params.is_object()
                                 ? optional_member(params, "params", "capabilities", Type::object)
                                 : nullptr;
  const Json* general =
      capabilities ? optional_member(*capabilities, "params.capabilities", "general", Type::object)
                   : nullptr;
  const Json* encodings = general ? optional_member(*general, "params.capabilities.general",
                                                    "positionEncodings", Type::array)
                                  : nullptr;
  if (encodings != nullptr) {
    for (const Json& offered : *encodings) {
      // UTF-8 is chosen only when the client offers it. Any other value of `encoding_` is
      // announced as utf-16.
      if (offered == "utf-8")
        encoding_ = Encoding::utf8;
    }
  }
  initialized_ = true;
  return {{"capabilities",
           {{"positionEncoding", encoding_ == Encoding::utf8 ? "utf-8" : "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
            {"hoverProvider", true},
            {"definitionProvider", true},
            {"referencesProvider", true},
            {"renameProvider", {{"prepareProvider", true}}},
            {"documentSymbolProvider", true},
            {"completionProvider", Json::object()},
            {"documentFormattingProvider", true}}},
          {"serverInfo", {{"name", "rovan-lsp"}, {"version", kVersion}}}};
}

void Server::open(const Json& params) {
  // Everything is read and checked before the document exists, so that every request finds
  // a document with a run.
  const Json& item = member(params, "params", "textDocument", Type::object);
  const std::string& uri = string_member(item, "params.textDocument", "uri");
  const std::string& text = string_member(item, "params.textDocument", "text");
  const Json* version = optional_member(item, "params.textDocument", "version", Type::integer);
  Document document;
  document.text = text;
  if (version != nullptr)
    document.version = version->get<std::int64_t>();
  // Opening a URI that is already open replaces its document. If the first run throws, the
  // document is removed again, so no document is left without a run.
  const auto [place, added] = documents_.insert_or_assign(uri, std::move(document));
  try {
    run(uri, place->second);
  } catch (...) {
    documents_.erase(place);
    throw;
  }
}

void Server::change(const Json& params, Clock::time_point now) {
  const std::string& uri = uri_of(params);
  const Json* version = optional_member(member(params, "params", "textDocument", Type::object),
                                        "params.textDocument", "version", Type::integer);
  const Json& changes = member(params, "params", "contentChanges", Type::array);
  // Every change is checked before the first is applied: a change refused half way leaves the
  // document as it was.
  struct Edit {
    std::optional<std::pair<Position, Position>> range;
    const std::string* text;
  };
  std::vector<Edit> edits;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const std::string path = "params.contentChanges[" + std::to_string(i) + "]";
    const Json& change = changes[i];
    if (!change.is_object())
      throw TypeError(path + " must be an object");
    // The pointer refers into `params`, which lives for the whole of this call.
    Edit edit{std::nullopt, &string_member(change, path, "text")};
    if (const Json* range = optional_member(change, path, "range", Type::object)) {
      const auto position = [&](std::string_view name) {
        const std::string at = path + ".range." + std::string(name);
        const Json& where = member(*range, path + ".range", name, Type::object);
        return Position{unsigned_member(where, at, "line"),
                        unsigned_member(where, at, "character")};
      };
      edit.range = std::pair(position("start"), position("end"));
    }
    edits.push_back(edit);
  }
  // A change to a document that is not open is checked, then dropped.
  const auto found = documents_.find(uri);
  if (found == documents_.end())
    return;
  Document& document = found->second;
  for (const Edit& edit : edits) {
    if (!edit.range) {
      document.text = *edit.text;
      continue;
    }
    // Each range is resolved against the text as edited by the changes before it, in the order
    // given. The end is clamped to the start, so a reversed range only inserts.
    const std::size_t start = offset_of(document.text, edit.range->first, encoding_);
    const std::size_t end =
        std::max(start, offset_of(document.text, edit.range->second, encoding_));
    document.text.replace(start, end - start, *edit.text);
  }
  // A change without a version clears the stored one.
  document.version =
      version != nullptr ? std::optional(version->get<std::int64_t>()) : std::nullopt;
  // No run happens here. The run waits until `debounce_` has passed or a request needs the
  // document.
  document.pending = true;
  document.due = now + debounce_;
}

void Server::close(const Json& params) {
  const std::string uri = uri_of(params);
  // An empty list clears the diagnostics the client shows for the closed document.
  if (documents_.erase(uri) != 0)
    send_({{"jsonrpc", "2.0"},
           {"method", "textDocument/publishDiagnostics"},
           {"params", {{"uri", uri}, {"diagnostics", Json::array()}}}});
}

// Runs every pending document whose time has come. It returns the earliest later due time, so the
// caller knows how long to wait, or nullopt when nothing is pending.
std::optional<Clock::time_point> Server::run_due(Clock::time_point now) {
  std::optional<Clock::time_point> next;
  for (auto& [uri, document] : documents_) {
    if (!document.pending)
      continue;
    if (document.due <= now)
      run(uri, document);
    else if (!next || document.due < *next)
      next = document.due;
  }
  return next;
}

void Server::run(const std::string& uri, Document& document) {
  // `pending` is cleared first, so a document is not run twice for one change.
  document.pending = false;
  document.latest = analyse(document.text);
  // Older runs are kept only while no newer one got as far.
  if (document.latest->passes_done >= 4)
    document.resolved = document.latest;
  if (document.latest->passes_done >= 6)
    document.logged = document.latest;
  publish(uri, document);
}

void Server::publish(const std::string& uri, const Document& document) {
  const Analysis& run = *document.latest;
  const Lines& lines = run.lines;
  Json diagnostics = Json::array();
  for (const Report& report : run.reports) {
    const std::string_view line = lines.line(report.line);
    std::size_t start = 0;
    std::size_t end = line.size();
    // With a column, the range is the reported field: column 4 and length 3 cover bytes 4 to 7. A
    // length of 0 runs to the end of the line, and both ends are clamped to the line.
    if (report.column) {
      start = std::min(*report.column, line.size());
      end = report.length != 0 ? std::min(start + report.length, line.size()) : line.size();
    } else {
      // The statement: the line without its comment and surrounding blanks.
      end = std::min(line.find(';'), line.size());
      while (start < end && (line[start] == ' ' || line[start] == '\t'))
        ++start;
      while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
      if (start == end) {
        start = 0;
        end = line.size();
      }
    }
    diagnostics.push_back(
        {{"range",
          {{"start",
            {{"line", report.line}, {"character", lines.character(report.line, start, encoding_)}}},
           {"end",
            {{"line", report.line}, {"character", lines.character(report.line, end, encoding_)}}}}},
         {"severity", 1},
         {"source", "rovan"},
         {"message", report.text}});
  }
  Json params = {{"uri", uri}, {"diagnostics", diagnostics}};
  if (document.version)
    params["version"] = *document.version;
  send_({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", params}});
}

Server::Document& Server::document(const Json& params) {
  const std::string& uri = uri_of(params);
  const auto found = documents_.find(uri);
  if (found == documents_.end())
    throw Refusal{kRequestFailed, "the document is not open: " + uri};
  // A pending document is run before any answer, so `latest` always matches the current text.
  if (found->second.pending)
    run(uri, found->second);
  return found->second;
}

Json Server::hover(const Json& params) {
  const Document& doc = document(params);
  const Lines& now = doc.latest->lines;
  const Position position = position_of(params);
  const std::size_t line = position.line;
  if (line >= now.count())
    return nullptr;
  std::vector<std::string> parts;

  // A name under the cursor is described from a run through pass 4. Only when there is none does
  // the hover fall back to the statement's effect, taken from the latest run.
  if (const Analysis* resolved = run_reaching(doc.latest, doc.resolved, doc.logged, 4)) {
    const View view(*resolved, now, encoding_);
    if (const Occurrence* occurrence = view.occurrence_at(position)) {
      const Symbol& symbol = resolved->symbols[occurrence->symbol];
      const Statement& home = resolved->statements[symbol.statement];
      std::string text = "(" + std::string(kind_name(symbol.kind)) + ") `" + symbol.name + "` = `" +
                         symbol.value + "`";
      if (const auto defined = view.map.to_now(home.line))
        text += " — defined on line " + std::to_string(*defined + 1);
      parts.push_back(text);
    }
  }
  if (parts.empty()) {
    const View current(*doc.latest, now, encoding_);
    const Statement* statement = current.statement_at(line);
    if (statement == nullptr)
      return nullptr;
    const std::string_view mnemonic = doc.latest->field(*statement, Field::instruction);
    const std::string_view operand2 = doc.latest->field(*statement, Field::operand2);
    const Analysis* logged = run_reaching(doc.latest, doc.resolved, doc.logged, 6);
    const Statement* placed = logged ? View(*logged, now, encoding_).statement_at(line) : nullptr;
    // The form the run decoded; before any run placed the line, a port in brackets shows it.
    const bool register_operand = placed ? placed->instruction && placed->instruction->register_form
                                         : operand2.starts_with('(');
    const std::string does = effect(mnemonic, doc.latest->field(*statement, Field::operand1),
                                    operand2, register_operand);
    if (!does.empty())
      parts.push_back(does);
    // The address is shown only for a line with a mnemonic that a pass-6 run placed.
    if (placed != nullptr && placed->address && !mnemonic.empty()) {
      const std::string address = isa::hex_byte(*placed->address);
      if (!placed->word)
        parts.push_back("address `" + address + "`, no word");
      else
        parts.push_back("address `" + address + "`, word `" + isa::hex_word(*placed->word) + "`");
    }
  }
  if (parts.empty())
    return nullptr;
  std::string value;
  for (const std::string& part : parts)
    value += (value.empty() ? "" : "\n\n") + part;
  return {{"contents", {{"kind", "markdown"}, {"value", value}}}};
}

Json Server::definition(const Json& params) {
  const Document& doc = document(params);
  return answer_at_name(run_reaching(doc.latest, doc.resolved, doc.logged, 4), doc.latest->lines,
                        encoding_, params, [&](const View& view, const Occurrence& occurrence) {
                          // The answer is the symbol's occurrence marked as a definition. It is
                          // null if none is found or if that line has changed since the run.
                          for (const Occurrence& other : view.analysis.occurrences) {
                            if (other.symbol == occurrence.symbol && other.definition)
                              return view.location(uri_of(params), other);
                          }
                          return Json(nullptr);
                        });
}

Json Server::references(const Json& params) {
  const Document& doc = document(params);
  const Json* context = optional_member(params, "params", "context", Type::object);
  const Json* declaration =
      context ? optional_member(*context, "params.context", "includeDeclaration", Type::boolean)
              : nullptr;
  // An absent `includeDeclaration` counts as true.
  const bool declarations = declaration == nullptr || declaration->get<bool>();
  return answer_at_name(
      run_reaching(doc.latest, doc.resolved, doc.logged, 4), doc.latest->lines, encoding_, params,
      [&](const View& view, const Occurrence& occurrence) {
        Json places = Json::array();
        for (const Occurrence& other : view.analysis.occurrences) {
          // Occurrences on lines changed since the run are left out, not reported as errors.
          if (other.symbol != occurrence.symbol || (other.definition && !declarations))
            continue;
          Json place = view.location(uri_of(params), other);
          if (!place.is_null())
            places.push_back(place);
        }
        return places;
      });
}

Json Server::prepare_rename(const Json& params) {
  const Document& doc = document(params);
  // Renaming uses the latest run only. It does not fall back to older runs as hover does, so its
  // positions always match the current text.
  if (doc.latest->passes_done < 4)
    throw Refusal{kRequestFailed,
                  "rename needs a program that assembles through pass 4: "
                  "correct the error first"};
  const Lines& now = doc.latest->lines;
  const View view(*doc.latest, now, encoding_);
  const Occurrence* occurrence = view.occurrence_at(position_of(params));
  if (occurrence == nullptr)
    throw Refusal{kRequestFailed, "only a label, a CONSTANT name or a NAMEREG name can be renamed"};
  return view.range(occurrence->line, occurrence->span);
}

Json Server::rename(const Json& params) {
  const std::string& name = string_member(params, "params", "newName");
  // This is called for its checks, which throw a Refusal. When it returns, the same latest run has
  // an occurrence at the position, so the dereference below holds.
  prepare_rename(params);
  const Document& doc = document(params);
  const Analysis& run = *doc.latest;
  const Lines& now = doc.latest->lines;
  const View view(run, now, encoding_);
  const Occurrence& occurrence = *view.occurrence_at(position_of(params));
  const Symbol& symbol = run.symbols[occurrence.symbol];
  // Renaming to the same name gives an empty edit.
  if (name == symbol.name)
    return {{"changes", Json::object()}};
  // Any existing symbol of any kind, compared with exact case, blocks the name.
  for (const Symbol& other : run.symbols) {
    if (other.name == name)
      throw Refusal{kRequestFailed, "'" + name + "' is already the name of a " +
                                        std::string(kind_name(other.kind))};
  }
  // The assembler decides what a name may be: the program with the new name must be the same
  // program, word for word.
  const auto trial = analyse(renamed_text(run, occurrence.symbol, name));
  std::optional<std::string> reason = difference(run, *trial, symbol.name, name);
  // A different number of occurrences means the new name took in, or lost, some other use of a
  // name.
  if (!reason && trial->occurrences.size() != run.occurrences.size())
    reason = "it would change what other names mean";
  // Even where the program would stay the same, a name that reads as a register or a word of
  // the language would mislead its reader.
  if (!reason && reads_as_register(name))
    reason = "it reads as register s" + to_upper(name.substr(1));
  if (!reason && is_language_word(name))
    reason = "'" + to_upper(name) + "' is a word of the language";
  if (reason)
    throw Refusal{kRequestFailed, "'" + name + "' cannot be the new name: " + *reason};
  Json edits = Json::array();
  for (const Occurrence& other : run.occurrences) {
    if (other.symbol == occurrence.symbol)
      edits.push_back({{"range", view.range(other.line, other.span)}, {"newText", name}});
  }
  return {{"changes", {{uri_of(params), edits}}}};
}

Json Server::document_symbols(const Json& params) {
  const Document& doc = document(params);
  Json symbols = Json::array();
  const Analysis* resolved = run_reaching(doc.latest, doc.resolved, doc.logged, 4);
  if (resolved == nullptr)
    return symbols;
  const Lines& now = doc.latest->lines;
  const View view(*resolved, now, encoding_);
  for (const Symbol& symbol : resolved->symbols) {
    // NAMEREG names are left out of the outline; labels and constants are shown.
    if (symbol.kind == SymbolKind::register_name)
      continue;
    const Statement& home = resolved->statements[symbol.statement];
    // The selection is the name's field, and the range is the whole current line of the
    // definition.
    const Json name_range = view.range(home.line, home.fields[symbol.field]);
    if (name_range.is_null())
      continue;
    const std::size_t line = name_range["start"]["line"];
    symbols.push_back(
        {{"name", symbol.name},
         {"detail", std::string(kind_name(symbol.kind)) + " " + symbol.value},
         {"kind", symbol.kind == SymbolKind::label ? kSymbolFunction : kSymbolConstant},
         {"range",
          {{"start", {{"line", line}, {"character", 0}}},
           {"end",
            {{"line", line},
             {"character", now.character(line, now.line(line).size(), encoding_)}}}}},
         {"selectionRange", name_range}});
  }
  return symbols;
}

Json Server::completion(const Json& params) {
  const Document& doc = document(params);
  const std::size_t line = position_of(params).line;
  Json items = Json::array();
  const auto add = [&](std::string_view label, int kind, std::string detail) {
    items.push_back({{"label", label}, {"kind", kind}, {"detail", std::move(detail)}});
  };
  for (std::string_view word : statement_words())
    add(word, kCompletionKeyword, effect(word, "", "", false));
  for (std::string_view word : keywords())
    add(word, kCompletionKeyword, "keyword");
  for (std::string_view word : conditions())
    add(word, kCompletionEnumMember, "flag test");

  // The register names in force on the line: the defaults, as NAMEREG lines above renamed them.
  std::array<std::string, 16> registers;
  for (std::size_t i = 0; i < registers.size(); ++i)
    registers[i] = std::string(isa::register_name(static_cast<unsigned>(i)));
  const Analysis* resolved = run_reaching(doc.latest, doc.resolved, doc.logged, 4);
  if (resolved != nullptr) {
    const Lines& now = doc.latest->lines;
    const View view(*resolved, now, encoding_);
    // The cursor line is clamped to the last line, then mapped to the run's line, if that line is
    // unchanged.
    const auto then = view.map.to_then(std::min(line, now.count() - 1));
    for (const Symbol& symbol : resolved->symbols) {
      const std::size_t home = resolved->statements[symbol.statement].line;
      // Labels and constants are offered wherever the cursor is.
      if (symbol.kind == SymbolKind::label)
        add(symbol.name, kCompletionFunction, "label, address " + symbol.value);
      else if (symbol.kind == SymbolKind::constant)
        add(symbol.name, kCompletionConstant, "constant " + symbol.value);
      else if (const auto index = isa::register_named_in_any_case(symbol.value);
               then && home < *then && index)
        registers[*index] = symbol.name;
    }
  }
  for (std::size_t i = 0; i < registers.size(); ++i)
    add(registers[i], kCompletionVariable,
        "register " + std::string(isa::register_name(static_cast<unsigned>(i))));
  return items;
}

Json Server::formatting(const Json& params) {
  const Document& doc = document(params);
  // Without a .fmt text, meaning the text did not fully assemble, no edits are returned.
  if (!doc.latest->formatted)
    return Json::array();
  const Lines& now = doc.latest->lines;
  const std::string_view line_end = now.line_end();
  // The assembler reads nothing from a byte 26 on: the lines from the one that holds it stay
  // as they stand, and the .fmt lines of the statements before it replace theirs.
  const std::size_t stop_line = std::min(doc.latest->stop_line, now.count());
  std::size_t statements = 0;
  for (const Statement& statement : doc.latest->statements)
    statements += statement.line < stop_line ? 1 : 0;
  std::string text;
  std::string_view formatted = *doc.latest->formatted;
  for (; statements != 0 && !formatted.empty(); --statements) {
    // The .fmt lines end in CRLF. Each is written with the document's own line end instead.
    const std::size_t end = formatted.find("\r\n");
    text.append(formatted.substr(0, end));
    text.append(line_end);
    formatted.remove_prefix(std::min(end + 2, formatted.size()));
  }
  if (stop_line < now.count())
    text.append(doc.text, now.offset({stop_line, 0}, Encoding::utf8));
  // An unchanged text gives no edits rather than an edit that rewrites the document identically.
  if (text == doc.text)
    return Json::array();
  // The formatted text is reassembled and must be the same program, with no name mapping, or the
  // request is refused.
  if (const auto reason = difference(*doc.latest, *analyse(text)))
    throw Refusal{kRequestFailed, "formatting would change the program: " + *reason};
  // A single edit replaces the whole document, from its first character to the end of its last
  // line.
  const std::size_t last = now.count() - 1;
  return Json::array({{{"range",
                        {{"start", {{"line", 0}, {"character", 0}}},
                         {"end",
                          {{"line", last},
                           {"character", now.character(last, now.line(last).size(), encoding_)}}}}},
                       {"newText", text}}});
}

}  // namespace rovan::lsp
