#pragma once

#include <memory>
#include <ostream>
#include <streambuf>

#include "platform/process.h"

namespace rovan {

/// Standard output as a stream buffer that stops for good at the first refused write and keeps
/// the error. It never writes past its buffer, whatever was refused before.
class StandardOutputBuffer : public std::streambuf {
 public:
  StandardOutputBuffer();
  ~StandardOutputBuffer() override;
  StandardOutputBuffer(const StandardOutputBuffer&) = delete;
  StandardOutputBuffer& operator=(const StandardOutputBuffer&) = delete;

  /// The error of the first refused write, 0 while none was refused.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  /// Writes out what the buffer holds; false once a write was refused.
  bool drain();

  // Left unzeroed: clearing 64 KiB that the console may never fill was a measurable part of a
  // short run.
  std::unique_ptr<char[]> buffer_;
  int error_ = 0;
};

/// An output stream on StandardOutputBuffer, the console of the `rovan` executable.
class StandardOutput : public std::ostream {
 public:
  StandardOutput() : std::ostream(&buffer_) {}

  /// The error of the first refused write, 0 while none was refused.
  int error() const { return buffer_.error(); }

 private:
  StandardOutputBuffer buffer_;
};

}  // namespace rovan
