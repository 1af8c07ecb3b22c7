#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rovan::image {

/// "FILE:LINE: error: TEXT", or "FILE: error: TEXT" when `line` is 0: the one form in which the
/// tools name a file they cannot read or write.
std::string error_line(std::string_view file, std::uint64_t line, std::string_view text);

/// Why a file a tool reads (an image, a labels listing, an input file) was refused, worded for
/// standard error.
struct ReadError {
  std::string file;
  std::uint64_t line = 0;  ///< 0 when no line applies
  std::string text;

  /// "FILE:LINE: error: TEXT", or "FILE: error: TEXT" when no line applies.
  std::string message() const;
};

/// Which file a name reached, so that an output can be told apart from every input.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// Far above any file the tools read, yet small enough to hold.
inline constexpr std::size_t kLargestFile = std::size_t{16} << 20;

/// The bytes of a regular file of at most kLargestFile, the one rule for every file the tools
/// read. Throws ReadError. `identity`, when given, receives the identity of the file read.
std::string read_whole_file(const std::string& path, FileIdentity* identity = nullptr);

/// Calls `take(line, number)` for every line, numbered from 1; the last line needs no line end,
/// and a CR before the LF is not part of the line.
template <typename Take>
void for_each_line(std::string_view bytes, Take&& take) {
  std::uint64_t number = 0;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    take(line, ++number);
  }
}

}  // namespace rovan::image
