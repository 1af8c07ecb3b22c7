#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "model/files.h"

namespace rovan {

/// Files kept in memory by name, for runs that must not touch the disk: nothing is shared, so
/// no folder is locked, and a name is a key, not a path through folders. Reading, creating and
/// deleting fail as they would on disk for the same names: a missing file is failure 53, a
/// name already taken failure 75.
class MemoryFiles final : public FileLayer {
 public:
  std::unique_ptr<FileReader> open_read(const std::string& path) override;
  std::unique_ptr<FileWriter> create(const std::string& path) override;
  bool remove(const std::string& path) override;
  bool shared() const override { return false; }

  /// Puts a file in place, replacing any of that name.
  void put(const std::string& path, std::string bytes);
  bool has(const std::string& path) const { return files_.count(path) != 0; }
  /// The bytes of a file, or null when there is none. A file moved to a private file (below)
  /// is read back into memory first.
  const std::string* find(const std::string& path);
  /// Every file by name, copied.
  std::map<std::string, std::string> all();
  /// From now on a file read to its end is dropped, unless it is among `kept`: each pass file
  /// of a run lives only until the next pass has read it, which keeps a large run's memory
  /// to a few of them.
  void drop_files_once_read(std::set<std::string> kept);
  /// From now on a file written past `bytes` moves to a private temporary file that the system
  /// deletes once it is closed, and is read from there: a large text's pass files, many times
  /// the text, then cost no memory. Where no such file can be made, it stays in memory.
  void move_large_files_out(std::size_t bytes);

  class Content;

 private:
  friend class MemoryReader;
  void read_to_end(const std::string& path, const Content* bytes);

  /// Shared with the readers: a run may delete or replace a file while reading it, as it may
  /// on disk, and the reader keeps the bytes it opened without a copy.
  std::map<std::string, std::shared_ptr<Content>> files_;
  bool dropping_ = false;
  std::set<std::string> kept_;
  std::size_t largest_in_memory_ = 0;
};

}  // namespace rovan
