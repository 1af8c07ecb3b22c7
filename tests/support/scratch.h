#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "model/failure.h"

namespace rovan::testing {

/// A fresh empty directory that is the current directory for the lifetime of the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

/// The bytes of a file; fails the test when it cannot be read.
std::string read_file(const std::filesystem::path& path);
/// Writes the bytes, creating the parent folders.
void write_file(const std::filesystem::path& path, std::string_view bytes);
/// Lines joined with CR LF after each, as every file of the assembler ends its lines.
std::string crlf(std::initializer_list<std::string_view> lines);

/// Runs the whole assembler in-process on the argument text; gives the console and exit status.
struct Transcript {
  std::string console;
  int status;
};
Transcript run_rovan(std::string_view argument_text);

/// The number of the Failure that `action` throws, or 0 when it throws none.
template <typename Action>
int failure_of(Action&& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

/// The banner that opens every console transcript.
std::string banner();

}  // namespace rovan::testing
