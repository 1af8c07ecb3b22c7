#include "protocol/framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/message_reader.h"

namespace rovan::protocol {
namespace {

/// Every event of a byte stream, fed whole and fed a byte at a time: both must agree. Bodies
/// go through the message reader, so a body that is not JSON resynchronises the stream.
std::vector<std::string> events(const std::string& bytes) {
  std::vector<std::string> whole;
  std::vector<std::string> piecewise;
  const auto drain = [](MessageReader& reader, std::vector<std::string>& into) {
    for (ReadBody message; reader.next(message);) {
      if (message.error == BodyError::frame)
        into.push_back("error: " + message.reason);
      else if (message.error == BodyError::not_json)
        into.push_back("not JSON");
      else
        into.push_back(message.value.dump());
    }
  };
  MessageReader at_once;
  at_once.feed(bytes);
  drain(at_once, whole);
  if (bytes.size() > 100'000)
    return whole;
  MessageReader bytewise;
  for (char byte : bytes) {
    bytewise.feed(std::string(1, byte));
    drain(bytewise, piecewise);
  }
  EXPECT_EQ(whole, piecewise) << bytes.substr(0, 60);
  return whole;
}

using Events = std::vector<std::string>;

TEST(FrameReader, CutsMessages) {
  EXPECT_EQ((Events{"{}", "[1]"}),
            events("Content-Length: 2\r\n\r\n{}Content-Length: 3\r\n\r\n[1]"));
  EXPECT_EQ((Events{"2"}), events("content-length:1\r\nContent-Type: x\r\n\r\n2"));
  EXPECT_EQ((Events{}), events("Content-Length: 5\r\n\r\nabc"));
  EXPECT_EQ((Events{"error: message of 67108865 bytes is too long", "3"}),
            events("Content-Length: 67108865\r\n\r\n" + std::string(67108865, ' ') +
                   "Content-Length: 1\r\n\r\n3"));
}

// After any broken frame, whatever body it carries is passed over and the next frame is read:
// the broken one costs one error and nothing else.
TEST(FrameReader, FindsTheNextFrameAfterABrokenOne) {
  const std::string good = "Content-Length: 9\r\n\r\n{\"id\": 1}";
  struct Case {
    std::string broken;
    std::string error;
  };
  const Case cases[] = {
      {"Content-Type: a\r\n\r\n{\"id\": 0}", "error: no Content-Length header"},
      {"Content-Length: 9\r\nContent-Length: 9\r\n\r\n{\"id\": 0}",
       "error: Content-Length given twice"},
      {"Content-Length: +9\r\n\r\n{\"id\": 0}", "error: Content-Length is not a number"},
      {"Content-Length: -1\r\n\r\n{\"id\": 0}", "error: Content-Length is not a number"},
      {"Content-Length: 0000000000009\r\n\r\n{\"id\": 0}", "error: Content-Length is not a number"},
      {"garbage\r\n\r\n{\"id\": 0}", "error: header line without a colon"},
      {"Content-Length: 9\r\nX: " + std::string(9000, 'h') + "\r\n\r\n{\"id\": 0}",
       "error: header block longer than 8192 bytes"},
      {std::string(9000, 'h') + "\r\n\r\n{\"id\": 0}",
       "error: header block longer than 8192 bytes"},
      {"Content-Length: 9\n\n{\"id\": 0}", "error: header line ends without CR"},
      {"Content-Length: 9\r\n\n{\"id\": 0}", "error: header line ends without CR"},
      // A length one byte off: the body is not JSON, and the next frame starts inside it or
      // right after it.
      {"Content-Length: 10\r\n\r\n{\"id\": 0}", "not JSON"},
      {"Content-Length: 8\r\n\r\n{\"id\": 0}", "not JSON"},
      {"Content-Length: 5\r\n\r\nhello", "not JSON"},
      // Past the depth limit, and one byte long: still not JSON.
      {"Content-Length: 201\r\n\r\n" + std::string(100, '[') + std::string(100, ']'), "not JSON"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((Events{c.error, "{\"id\":1}", "{\"id\":1}"}), events(c.broken + good + good))
        << c.broken.substr(0, 60);
  }
}

TEST(FrameReader, FramesWhatItWrites) {
  EXPECT_EQ("Content-Length: 4\r\n\r\n{\"\"}", frame("{\"\"}"));
}

}  // namespace
}  // namespace rovan::protocol
