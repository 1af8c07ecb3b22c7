#pragma once

#include <memory>
#include <ostream>
#include <span>
#include <streambuf>
#include <string>
#include <string_view>

#include "image/read_file.h"
#include "platform/platform.h"

namespace rovan::tools {

/// A file the run read, by the name it was given.
struct Input {
  std::string name;
  image::FileIdentity identity;
};

/// An output file that cannot be written: "FILE: error: TEXT", exit status 2.
struct OutputError {
  std::string file;
  std::string text;

  std::string message() const;
};

/// A file a tool writes (`-o`, `--vcd`), by the one rule for outputs:
/// - a name that reaches one of the run's inputs is refused before anything is written;
/// - a name that exists and is no regular file (a device, a pipe) is written directly;
/// - anything else is written to a temporary file in the same folder and renamed over the name
///   only by `commit`, so that a failed or interrupted run leaves the earlier file as it was and
///   no temporary behind, two runs never mix, and a link at the name is replaced, never followed.
///   The file gets the mode of the regular file it replaces, or that of a new file.
/// Writes go through `stream()`; a refused write is kept and thrown by `check` or `commit`.
class OutputFile {
 public:
  /// Throws OutputError.
  OutputFile(std::string name, std::span<const Input> inputs);
  /// Without a commit, the temporary file is removed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::ostream& stream() { return stream_; }
  /// Throws OutputError when a write was refused.
  void check() const;
  /// Writes out the rest and puts the file in place of the name. Throws OutputError.
  void commit();

  /// Called with the name just before a finished file is put in its place. Used by tests.
  static void (*before_commit_hook)(const std::string& name);

 private:
  class Buffer;

  [[noreturn]] void fail(int error) const;
  void discard();

  std::string name_;
  std::string temporary_;  ///< empty when the name is written directly
  platform::FileHandle fd_ = platform::kNoFile;
  int slot_ = -1;  ///< the temporary's entry among the files being written
  std::unique_ptr<Buffer> buffer_;
  std::ostream stream_;
};

}  // namespace rovan::tools
