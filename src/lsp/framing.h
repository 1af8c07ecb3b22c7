// The base protocol of the language server: messages framed by a Content-Length header.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rovan::lsp {

/// The largest message body taken in; a larger one is skipped as a framing error, so a client
/// cannot make the server hold unbounded memory.
inline constexpr std::size_t kMaxBodySize = 64 * 1024 * 1024;
/// The largest header block; a longer one is a framing error.
inline constexpr std::size_t kMaxHeaderSize = 8 * 1024;

/// Cuts a byte stream into message bodies. Bytes arrive in any pieces; a malformed header
/// block is reported once and skipped, and reading goes on with the next block.
class FrameReader {
 public:
  enum class Kind { none, message, error };
  struct Event {
    Kind kind = Kind::none;
    /// The body of a message, or what was wrong with a frame.
    std::string text;
  };

  void feed(std::string_view bytes) { pending_.append(bytes); }
  /// The next message or framing error, or `none` when more bytes are needed.
  Event next();
  /// True when bytes of an unfinished frame are waiting.
  bool in_frame() const { return !pending_.empty() || skipping_ != 0; }

 private:
  std::string pending_;
  /// Body bytes still to be thrown away after an oversized frame.
  std::size_t skipping_ = 0;
  /// A header block that has been found too long is being thrown away up to its end.
  bool discarding_header_ = false;
};

/// A message body with its header, ready to be written.
std::string frame(std::string_view body);

}  // namespace rovan::lsp
