// Support for the tests and the fuzz harness: scratch folders, whole files, expected texts
// spelled by hand. Free of the test framework, so the fuzz targets link it too.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "model/failure.h"
#include "model/record.h"

namespace rovan::testing {

/// A fresh empty folder under the temporary directory ($TMPDIR or /tmp); removed with all it
/// holds when the object ends.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// Makes a folder the current one while the object lives. The previous one is held open, so
/// the way back does not depend on its path.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder);
  ~InFolder();
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

  /// False when the folder could not be entered; the current folder is then unchanged.
  bool entered() const { return entered_; }

 private:
  // The folder to go back to: held open on POSIX, by its name on Windows.
  [[maybe_unused]] int previous_ = -1;
  [[maybe_unused]] std::filesystem::path previous_path_;
  bool entered_ = false;
};

/// A fresh empty folder that is the current one for the lifetime of the object.
class ScratchDir {
 public:
  ScratchDir();
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  TempFolder folder_;
  InFolder in_folder_;
};

/// A small tmpfs mounted on a folder (created if need be) for the lifetime of the object; needs
/// root.
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& where, const char* size);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  /// Why it could not be mounted.
  const std::string& refusal() const { return refusal_; }

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
  std::string refusal_;
};

/// The bytes of a file; throws std::runtime_error when it cannot be read.
std::string read_file(const std::filesystem::path& path);
/// Writes the bytes, creating the parent folders.
void write_file(const std::filesystem::path& path, std::string_view bytes);
/// Lines joined with CR LF after each, as every file of the assembler ends its lines.
std::string crlf(std::initializer_list<std::string_view> lines);
std::string crlf(const std::vector<std::string>& lines);

/// `value` as `digits` upper-case hexadecimal digits (the lowest ones when it has more).
std::string hex_text(unsigned value, int digits);

/// One record of a pass file: the values in the file's field order, each behind its field tag
/// on a CR LF line. Pass 1 and pass 2 files share one layout.
std::string pass_record(PassFile file, std::initializer_list<std::string_view> values);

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
