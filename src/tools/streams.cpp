#include "tools/streams.h"

#include <cerrno>

namespace rovan::tools {
namespace {

/// A trace can be millions of lines: they leave in pieces of this size.
constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

StandardStream::StandardStream(platform::Standard which, std::string_view name)
    : which_(which), name_(name), terminal_(platform::is_terminal(which)) {
  buffer_.reserve(kBufferSize);
}

StandardStream::~StandardStream() {
  // Whatever is left was written by a run that ended through another failure, which is the one
  // reported.
  if (!failed_) {
    try {
      flush();
    } catch (const StreamError&) {
    }
  }
}

void StandardStream::write(std::string_view text) {
  buffer_.append(text);
  if (buffer_.size() >= kBufferSize)
    flush();
}

void StandardStream::line(std::string_view text) {
  buffer_.append(text);
  buffer_.push_back('\n');
  if (terminal_ || buffer_.size() >= kBufferSize)
    flush();
}

void StandardStream::flush() {
  if (failed_) {
    buffer_.clear();
    return;
  }
  const int error = platform::write_all_standard(which_, buffer_);
  buffer_.clear();
  if (error != 0) {
    failed_ = true;
    throw StreamError{name_, error};
  }
}

StandardStream& standard_output() {
  static StandardStream stream(platform::Standard::output, "standard output");
  return stream;
}

StandardStream& standard_error() {
  static StandardStream stream(platform::Standard::error, "standard error");
  return stream;
}

}  // namespace rovan::tools
