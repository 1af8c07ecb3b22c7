// A byte stream to messages: the frames cut, each body read within the limits, and the stream
// resynchronised after a body that is not JSON.
// The servers' standard streams, which feed it and take their answers, are `standard_streams.h`.
#pragma once

#include <string_view>

#include "protocol/framing.h"
#include "protocol/json.h"

namespace rovan::protocol {

class MessageReader {
 public:
  void feed(std::string_view bytes) { frames_.feed(bytes); }
  /// The next message, or the next refusal (`error` set); false when more bytes are needed.
  bool next(ReadBody& message);
  bool in_frame() const { return frames_.in_frame(); }

 private:
  FrameReader frames_;
};

}  // namespace rovan::protocol
