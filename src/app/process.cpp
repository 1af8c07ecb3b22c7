/*
 * Implements the console's stream buffer over a fixed 64 KiB put area. Characters collect until
 * the area fills or the stream syncs, then drain writes them all to standard output. The first
 * refused write's error is kept, and from then on the buffer refuses all further output, including
 * the final drain in the destructor.
 */
#include "app/process.h"

#include <cerrno>

#include "platform/platform.h"

namespace rovan {
namespace {

constexpr std::size_t kConsoleBufferSize = 64 * 1024;

}  // namespace

StandardOutputBuffer::StandardOutputBuffer()
    : buffer_(std::make_unique_for_overwrite<char[]>(kConsoleBufferSize)) {
  setp(buffer_.get(), buffer_.get() + kConsoleBufferSize);
}

StandardOutputBuffer::~StandardOutputBuffer() {
  drain();
}

bool StandardOutputBuffer::drain() {
  if (error_ != 0)
    return false;
  error_ = platform::write_all_standard(
      platform::Standard::output,
      std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
  if (error_ != 0) {
    // An empty put area sends every later character to overflow, which refuses it.
    setp(buffer_.get(), buffer_.get());
    // Set so that whoever checks errno after the stream reports failure sees the refused write's
    // own error.
    errno = error_;
    return false;
  }
  setp(buffer_.get(), buffer_.get() + kConsoleBufferSize);
  return true;
}

StandardOutputBuffer::int_type StandardOutputBuffer::overflow(int_type c) {
  if (!drain())
    return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int StandardOutputBuffer::sync() {
  return drain() ? 0 : -1;
}

}  // namespace rovan
