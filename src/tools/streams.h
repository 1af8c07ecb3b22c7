#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace rovan::tools {

/// A standard stream refused a write: the run ends with exit status 2.
struct StreamError {
  std::string stream;  ///< "standard output" or "standard error"
  int error;           ///< the errno of the refusal
};

/// Standard output or standard error, buffered, with every refusal thrown as a StreamError
/// rather than noticed, if ever, at exit. On a terminal each line is written as it ends.
class StandardStream {
 public:
  StandardStream(platform::Standard which, std::string_view name);
  ~StandardStream();
  StandardStream(const StandardStream&) = delete;
  StandardStream& operator=(const StandardStream&) = delete;

  void write(std::string_view text);
  /// Writes the text and a line feed.
  void line(std::string_view text);
  /// Writes out what the buffer holds.
  void flush();

 private:
  platform::Standard which_;
  std::string name_;
  bool terminal_;
  bool failed_ = false;
  std::string buffer_;
};

StandardStream& standard_output();
StandardStream& standard_error();

}  // namespace rovan::tools
