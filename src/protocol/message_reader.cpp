#include "protocol/message_reader.h"

namespace rovan::protocol {

bool MessageReader::next(ReadBody& message) {
  const FrameReader::Event event = frames_.next();
  switch (event.kind) {
    case FrameReader::Kind::none:
      return false;
    case FrameReader::Kind::error:
      message = {Json(), BodyError::frame, std::string(event.text)};
      return true;
    case FrameReader::Kind::message:
      break;
  }
  message = read_body(event.text);
  // A body that is not JSON may be a frame whose length was wrong: the next one may begin
  // inside it.
  if (message.error == BodyError::not_json)
    frames_.resynchronise();
  return true;
}

}  // namespace rovan::protocol
