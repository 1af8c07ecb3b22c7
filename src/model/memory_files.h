#pragma once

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
  /// The bytes of a file, or null when there is none.
  const std::string* find(const std::string& path) const;
  /// Every file by name, copied.
  std::map<std::string, std::string> all() const;
  /// From now on a file read to its end is dropped, unless it is among `kept`: each pass file
  /// of a run lives only until the next pass has read it, which keeps a large run's memory
  /// to a few of them.
  void drop_files_once_read(std::set<std::string> kept);

 private:
  friend class MemoryReader;
  void read_to_end(const std::string& path, const std::string* bytes);

  /// Shared with the readers: a run may delete or replace a file while reading it, as it may
  /// on disk, and the reader keeps the bytes it opened without a copy.
  std::map<std::string, std::shared_ptr<std::string>> files_;
  bool dropping_ = false;
  std::set<std::string> kept_;
};

}  // namespace rovan
