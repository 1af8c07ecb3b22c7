#include "lsp/framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rovan::lsp {
namespace {

/// Every event of a byte stream, fed whole and fed a byte at a time: both must agree.
std::vector<std::string> events(const std::string& bytes) {
  std::vector<std::string> whole;
  std::vector<std::string> piecewise;
  const auto drain = [](FrameReader& reader, std::vector<std::string>& into) {
    for (auto event = reader.next(); event.kind != FrameReader::Kind::none; event = reader.next())
      into.push_back((event.kind == FrameReader::Kind::error ? "error: " : "") + event.text);
  };
  FrameReader at_once;
  at_once.feed(bytes);
  drain(at_once, whole);
  if (bytes.size() > 100'000)
    return whole;
  FrameReader bytewise;
  for (char byte : bytes) {
    bytewise.feed(std::string(1, byte));
    drain(bytewise, piecewise);
  }
  EXPECT_EQ(whole, piecewise) << bytes.substr(0, 60);
  return whole;
}

using Events = std::vector<std::string>;

TEST(FrameReader, CutsMessagesAndSkipsBadFrames) {
  EXPECT_EQ((Events{"{}", "[1]"}),
            events("Content-Length: 2\r\n\r\n{}Content-Length: 3\r\n\r\n[1]"));
  EXPECT_EQ((Events{"ab"}), events("content-length:2\r\nContent-Type: x\r\n\r\nab"));
  EXPECT_EQ((Events{}), events("Content-Length: 5\r\n\r\nabc"));
  EXPECT_EQ((Events{"error: no Content-Length header", "x"}),
            events("Content-Type: a\r\n\r\nContent-Length: 1\r\n\r\nx"));
  EXPECT_EQ((Events{"error: Content-Length is not a number", "x"}),
            events("Content-Length: -1\r\n\r\nContent-Length: 1\r\n\r\nx"));
  EXPECT_EQ((Events{"error: Content-Length given twice"}),
            events("Content-Length: 1\r\nContent-Length: 1\r\n\r\n"));
  EXPECT_EQ((Events{"error: header line without a colon", "y"}),
            events("garbage\r\n\r\nContent-Length: 1\r\n\r\ny"));
  EXPECT_EQ((Events{"error: message of 67108865 bytes is too long", "z"}),
            events("Content-Length: 67108865\r\n\r\n" + std::string(67108865, ' ') +
                   "Content-Length: 1\r\n\r\nz"));
  EXPECT_EQ((Events{"error: header block longer than 8192 bytes", "w"}),
            events(std::string(9000, 'h') + "\r\n\r\nContent-Length: 1\r\n\r\nw"));
}

TEST(FrameReader, FramesWhatItWrites) {
  EXPECT_EQ("Content-Length: 4\r\n\r\n{\"\"}", frame("{\"\"}"));
}

}  // namespace
}  // namespace rovan::lsp
