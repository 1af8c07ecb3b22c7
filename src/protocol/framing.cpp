#include "protocol/framing.h"

#include <algorithm>
#include <cctype>

namespace rovan::protocol {
namespace {

constexpr std::string_view kLengthName = "Content-Length";
/// What a frame starts with, looked for when the reader has lost its place.
constexpr std::string_view kFrameStart = "content-length:";

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

/// Where the next frame may start, or npos.
std::size_t find_frame_start(std::string_view bytes) {
  for (std::size_t at = 0; at + kFrameStart.size() <= bytes.size(); ++at) {
    if (same_ignoring_case(bytes.substr(at, kFrameStart.size()), kFrameStart))
      return at;
  }
  return std::string_view::npos;
}

}  // namespace

/// Reads the header block at the front of `bytes` on from where the last call left off, so
/// that a block arriving a byte at a time is read once, not once for every byte.
void FrameReader::read_header(std::string_view bytes) {
  Header& header = header_;
  if (header.complete)
    return;
  for (;;) {
    const std::size_t cursor = header.size;
    const std::size_t end = bytes.find('\n', std::max(cursor, header.searched));
    header.searched = end == std::string_view::npos ? bytes.size() : end;
    if (end == std::string_view::npos ? bytes.size() > kMaxHeaderSize : end >= kMaxHeaderSize) {
      header.error = "header block longer than " + std::to_string(kMaxHeaderSize) + " bytes";
      header.unbounded = true;
      return;
    }
    if (end == std::string_view::npos)
      return;
    if (end == cursor || bytes[end - 1] != '\r') {
      header.error = "header line ends without CR";
      header.unbounded = true;
      return;
    }
    const std::string_view line = bytes.substr(cursor, end - 1 - cursor);
    header.size = end + 1;
    if (line.empty())
      break;
    if (!header.error.empty())
      continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      header.error = "header line without a colon";
      continue;
    }
    if (!same_ignoring_case(trimmed(line.substr(0, colon)), kLengthName))
      continue;  // Content-Type and whatever else a client sends are not needed
    const std::string_view digits = trimmed(line.substr(colon + 1));
    if (header.found || digits.empty() || digits.size() > 12 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      header.error = header.found ? "Content-Length given twice" : "Content-Length is not a number";
      continue;
    }
    header.found = true;
    for (char digit : digits)
      header.length = header.length * 10 + static_cast<std::size_t>(digit - '0');
  }
  header.complete = true;
  if (header.error.empty() && !header.found)
    header.error = "no Content-Length header";
}

void FrameReader::hunt_from(std::size_t at) {
  pending_.erase(0, std::min(at, pending_.size()));
  hunting_ = true;
  header_ = {};
}

void FrameReader::resynchronise() {
  if (delivered_ == 0)
    return;
  hunt_from(body_start_ + 1);
  delivered_ = 0;
}

FrameReader::Event FrameReader::next() {
  if (delivered_ != 0) {
    pending_.erase(0, delivered_);
    delivered_ = 0;
    header_ = {};
  }
  // A message of many megabytes leaves its buffer behind; idle, the server gives it back.
  if (pending_.empty() && pending_.capacity() > 1024 * 1024)
    std::string().swap(pending_);
  for (;;) {
    if (skipping_ != 0) {
      const std::size_t count = std::min(skipping_, pending_.size());
      pending_.erase(0, count);
      skipping_ -= count;
      if (skipping_ != 0)
        return {};
    }
    if (hunting_) {
      const std::size_t start = find_frame_start(pending_);
      if (start == std::string::npos) {
        // Keep the last bytes: the name may be split across two pieces.
        pending_.erase(0, pending_.size() - std::min(pending_.size(), kFrameStart.size() - 1));
        return {};
      }
      pending_.erase(0, start);
      hunting_ = false;
    }
    read_header(pending_);
    const Header& header = header_;
    if (!header.error.empty() && (header.complete || header.unbounded)) {
      // A block without a trustworthy end may hide the next frame's header inside it.
      error_ = header.error;
      hunt_from(header.unbounded ? 1 : header.size);
      return {Kind::error, error_};
    }
    if (!header.complete)
      return {};
    if (header.length > kMaxBodySize) {
      error_ = "message of " + std::to_string(header.length) + " bytes is too long";
      skipping_ = header.length;
      pending_.erase(0, header.size);
      header_ = {};
      return {Kind::error, error_};
    }
    if (pending_.size() - header.size < header.length)
      return {};
    body_start_ = header.size;
    delivered_ = header.size + header.length;
    return {Kind::message, std::string_view(pending_).substr(body_start_, header.length)};
  }
}

std::string frame(std::string_view body) {
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed.append(body);
  return framed;
}

}  // namespace rovan::protocol
