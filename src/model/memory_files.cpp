#include "model/memory_files.h"

#include <algorithm>

#include "model/failure.h"

namespace rovan {
namespace {

class MemoryReader final : public FileReader {
 public:
  explicit MemoryReader(const std::string& bytes) : bytes_(bytes) {}

  std::size_t read(char* into, std::size_t size) override {
    const std::size_t count = std::min(size, bytes_.size() - position_);
    std::copy_n(bytes_.data() + position_, count, into);
    position_ += count;
    return count;
  }

 private:
  /// A copy: a run may delete or replace the file while reading it, as it may on disk.
  std::string bytes_;
  std::size_t position_ = 0;
};

class MemoryWriter final : public FileWriter {
 public:
  explicit MemoryWriter(std::string& bytes) : bytes_(bytes) {}

  void write(const char* bytes, std::size_t size) override { bytes_.append(bytes, size); }
  void close() override {}

 private:
  std::string& bytes_;
};

}  // namespace

std::unique_ptr<FileReader> MemoryFiles::open_read(const std::string& path) {
  const std::string* bytes = find(path);
  if (bytes == nullptr)
    throw Failure(kFileNotFound, path);
  return std::make_unique<MemoryReader>(*bytes);
}

std::unique_ptr<FileWriter> MemoryFiles::create(const std::string& path) {
  const auto [entry, created] = files_.try_emplace(path);
  if (!created)
    throw Failure(kPathAccessError, path);
  return std::make_unique<MemoryWriter>(entry->second);
}

bool MemoryFiles::remove(const std::string& path) {
  return files_.erase(path) != 0;
}

const std::string* MemoryFiles::find(const std::string& path) const {
  const auto entry = files_.find(path);
  return entry == files_.end() ? nullptr : &entry->second;
}

}  // namespace rovan
