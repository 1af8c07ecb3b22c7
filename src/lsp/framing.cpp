/*
 * Cuts an incoming byte stream into Content-Length–framed bodies and frames outgoing ones. `feed`
 * only appends bytes; `FrameReader::next` consumes the buffer and carries two pieces of state
 * between calls. `skipping_` counts body bytes of an oversized frame still to drop, and
 * `discarding_header_` marks a too-long header block being dropped up to its blank line.
 * `content_length` parses one complete header block for `next`.
 */
#include "lsp/framing.h"

#include <algorithm>
#include <cctype>

namespace rovan::lsp {
namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";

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

/// The body length a header block announces, or an error text in `error`.
std::size_t content_length(std::string_view block, std::string& error) {
  bool found = false;
  std::size_t length = 0;
  // Lines are split at CRLF; a last line without one is still read.
  while (!block.empty()) {
    const std::size_t end = std::min(block.find("\r\n"), block.size());
    const std::string_view line = block.substr(0, end);
    block.remove_prefix(std::min(end + 2, block.size()));
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      error = "header line without a colon";
      return 0;
    }
    // The header name is compared ignoring case and surrounding blanks.
    if (!same_ignoring_case(trimmed(line.substr(0, colon)), "Content-Length"))
      continue;  // Content-Type and whatever else a client sends are not needed
    const std::string_view digits = trimmed(line.substr(colon + 1));
    // Twelve digits at most keep the value below 10^12, which a 64-bit size_t holds without
    // overflow. A second Content-Length line is rejected even when it agrees with the first.
    if (found || digits.empty() || digits.size() > 12 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      error = found ? "Content-Length given twice" : "Content-Length is not a number";
      return 0;
    }
    found = true;
    length = 0;
    for (char digit : digits)
      length = length * 10 + static_cast<std::size_t>(digit - '0');
  }
  // Without the header, 0 is returned together with the error. The caller checks the error first.
  if (!found)
    error = "no Content-Length header";
  return length;
}

}  // namespace

FrameReader::Event FrameReader::next() {
  for (;;) {
    // An oversized body is dropped before anything else, possibly over many calls, as its bytes
    // arrive.
    if (skipping_ != 0) {
      const std::size_t count = std::min(skipping_, pending_.size());
      pending_.erase(0, count);
      skipping_ -= count;
      if (skipping_ != 0)
        return {};
    }
    const std::size_t end = pending_.find(kHeaderEnd);
    if (discarding_header_) {
      if (end == std::string::npos) {
        // Keep the last bytes: the end of the block may be split across two pieces.
        pending_.erase(0, pending_.size() - std::min<std::size_t>(pending_.size(), 3));
        return {};
      }
      pending_.erase(0, end + kHeaderEnd.size());
      discarding_header_ = false;
      continue;
    }
    // Both an unfinished block already past the limit and a complete one whose end lies past it
    // are errors. The error is returned once, and later calls discard silently until the block's
    // end.
    if (end == std::string::npos ? pending_.size() > kMaxHeaderSize : end > kMaxHeaderSize) {
      discarding_header_ = true;
      return {Kind::error, "header block longer than " + std::to_string(kMaxHeaderSize) + " bytes"};
    }
    if (end == std::string::npos)
      return {};
    std::string error;
    const std::size_t length = content_length(std::string_view(pending_).substr(0, end), error);
    if (!error.empty()) {
      pending_.erase(0, end + kHeaderEnd.size());
      return {Kind::error, error};
    }
    const std::size_t start = end + kHeaderEnd.size();
    // The oversized body is never buffered whole: `skipping_` eats it as it arrives.
    if (length > kMaxBodySize) {
      pending_.erase(0, start);
      skipping_ = length;
      return {Kind::error, "message of " + std::to_string(length) + " bytes is too long"};
    }
    // The event waits until the whole body is buffered. For example, a length of 10 with 6 body
    // bytes present returns `none`.
    if (pending_.size() - start < length)
      return {};
    Event event{Kind::message, pending_.substr(start, length)};
    pending_.erase(0, start + length);
    return event;
  }
}

std::string frame(std::string_view body) {
  // The length counts bytes of the body, not characters.
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed.append(body);
  return framed;
}

}  // namespace rovan::lsp
