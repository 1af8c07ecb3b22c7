#pragma once

#include <map>
#include <memory>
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
  void put(const std::string& path, std::string bytes) { files_[path] = std::move(bytes); }
  /// The bytes of a file, or null when there is none.
  const std::string* find(const std::string& path) const;
  /// Every file by name.
  const std::map<std::string, std::string>& all() const { return files_; }

 private:
  std::map<std::string, std::string> files_;
};

}  // namespace rovan
