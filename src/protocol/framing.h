// The base of both servers' protocols: message bodies framed by a Content-Length header.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rovan::protocol {

/// The largest message body taken in; a larger one is skipped as a framing error, so a client
/// cannot make a server hold unbounded memory.
inline constexpr std::size_t kMaxBodySize = 64 * 1024 * 1024;
/// The largest header block; a longer one is a framing error.
inline constexpr std::size_t kMaxHeaderSize = 8 * 1024;

/// Cuts a byte stream into message bodies. Bytes arrive in any pieces. A header block that is
/// refused is reported once, and so is a body that its reader refuses (`resynchronise`): the
/// reader then looks for the next `Content-Length:` and goes on from there, so that one broken
/// frame costs only itself, whatever its length said.
class FrameReader {
 public:
  enum class Kind { none, message, error };
  struct Event {
    Kind kind = Kind::none;
    /// The body of a message, valid until the next call of `feed` or `next`; or what was wrong
    /// with a frame.
    std::string_view text;
  };

  void feed(std::string_view bytes) { pending_.append(bytes); }
  /// The next message or framing error, or `none` when more bytes are needed.
  Event next();
  /// The message just given was not one (its body did not parse): its length cannot be trusted
  /// either, so the next frame is looked for from its second byte on.
  void resynchronise();
  /// True when bytes of an unfinished frame are waiting.
  bool in_frame() const { return pending_.size() > delivered_ || skipping_ != 0; }

 private:
  /// What the header block at the front of the bytes says, as far as it has arrived.
  struct Header {
    bool complete = false;
    /// The bytes read so far, the empty line included once the block is complete.
    std::size_t size = 0;
    /// The bytes already searched for a line end.
    std::size_t searched = 0;
    bool found = false;
    std::size_t length = 0;
    std::string error;
    /// The error is in a block that has no end that can be trusted.
    bool unbounded = false;
  };

  /// Drops the bytes before `at` and looks for the next header from there.
  void hunt_from(std::size_t at);
  void read_header(std::string_view bytes);

  std::string pending_;
  /// The bytes of the message last given, still at the front of `pending_`.
  std::size_t delivered_ = 0;
  /// Where that message's body starts.
  std::size_t body_start_ = 0;
  /// Body bytes still to be thrown away after an oversized frame.
  std::size_t skipping_ = 0;
  /// Bytes are being dropped up to the next `Content-Length:`.
  bool hunting_ = false;
  /// The error text of the event last given.
  std::string error_;
  Header header_;
};

/// A message body with its header, ready to be written.
std::string frame(std::string_view body);

}  // namespace rovan::protocol
