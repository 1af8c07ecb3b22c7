#pragma once

#include <exception>
#include <string>
#include <utility>

namespace rovan {

/// Failure numbers: fixed, because the unexpected-failure report prints them.
inline constexpr int kBadTextOperation = 5;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kOutOfLimits = 9;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDiskFull = 61;
inline constexpr int kReadPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathAccessError = 75;
inline constexpr int kPathNotFound = 76;

/// A fatal failure. Thrown where it happens and ended in the trap of run control; on the way,
/// the clean-up passes over a missing file and the file layer's destructors swallow the failure
/// of a flush, so that the first failure is the one reported.
class Failure : public std::exception {
 public:
  explicit Failure(int number) : number_(number) {}
  /// A failure met while opening, reading, writing or deleting `file`.
  Failure(int number, std::string file) : number_(number), file_(std::move(file)) {}
  int number() const { return number_; }
  /// The file the failure met; empty when it met none.
  const std::string& file() const { return file_; }
  const char* what() const noexcept override { return "rovan fatal failure"; }

 private:
  int number_;
  std::string file_;
};

/// The console refused a line. Ends the run like a fatal failure, but is reported where the
/// console cannot be: on standard error, with the system's text for `error`.
class ConsoleFailure : public std::exception {
 public:
  explicit ConsoleFailure(int error) : error_(error) {}
  int error() const { return error_; }
  const char* what() const noexcept override { return "rovan console refused"; }

 private:
  int error_;
};

}  // namespace rovan
