#pragma once

#include <memory>
#include <ostream>
#include <streambuf>

namespace rovan {

/// Sets up the process around a run: a standard descriptor that is closed is held by a stand-in
/// that refuses every write (so no file of the run takes its number, and output to it fails as
/// it should), and the signals are handled as `remove_files_on_signals` says.
void prepare_process();

/// On every signal of kInterruptSignals (model/files.h) the files open for writing are removed
/// before the process ends as the signal says. A signal the process was started with ignored
/// stays so.
void remove_files_on_signals();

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
