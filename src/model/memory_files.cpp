#include "model/memory_files.h"

#include <algorithm>

#include "model/failure.h"

namespace rovan {

class MemoryReader final : public FileReader {
 public:
  MemoryReader(MemoryFiles& files, std::string path, std::shared_ptr<const std::string> bytes)
      : files_(files), path_(std::move(path)), bytes_(std::move(bytes)) {}

  std::size_t read(char* into, std::size_t size) override {
    const std::size_t count = std::min(size, bytes_->size() - position_);
    std::copy_n(bytes_->data() + position_, count, into);
    position_ += count;
    if (count == 0)
      files_.read_to_end(path_, bytes_.get());
    return count;
  }

 private:
  MemoryFiles& files_;
  std::string path_;
  std::shared_ptr<const std::string> bytes_;
  std::size_t position_ = 0;
};

namespace {

class MemoryWriter final : public FileWriter {
 public:
  explicit MemoryWriter(std::shared_ptr<std::string> bytes) : bytes_(std::move(bytes)) {}

  void write(const char* bytes, std::size_t size) override { bytes_->append(bytes, size); }
  void close() override {}

 private:
  std::shared_ptr<std::string> bytes_;
};

}  // namespace

std::unique_ptr<FileReader> MemoryFiles::open_read(const std::string& path) {
  const auto entry = files_.find(path);
  if (entry == files_.end())
    throw Failure(kFileNotFound, path);
  return std::make_unique<MemoryReader>(*this, path, entry->second);
}

std::unique_ptr<FileWriter> MemoryFiles::create(const std::string& path) {
  const auto [entry, created] = files_.try_emplace(path);
  if (!created)
    throw Failure(kPathAccessError, path);
  entry->second = std::make_shared<std::string>();
  return std::make_unique<MemoryWriter>(entry->second);
}

bool MemoryFiles::remove(const std::string& path) {
  return files_.erase(path) != 0;
}

void MemoryFiles::put(const std::string& path, std::string bytes) {
  files_[path] = std::make_shared<std::string>(std::move(bytes));
}

const std::string* MemoryFiles::find(const std::string& path) const {
  const auto entry = files_.find(path);
  return entry == files_.end() ? nullptr : entry->second.get();
}

std::map<std::string, std::string> MemoryFiles::all() const {
  std::map<std::string, std::string> copies;
  for (const auto& [name, bytes] : files_)
    copies.emplace(name, *bytes);
  return copies;
}

void MemoryFiles::drop_files_once_read(std::set<std::string> kept) {
  dropping_ = true;
  kept_ = std::move(kept);
}

void MemoryFiles::read_to_end(const std::string& path, const std::string* bytes) {
  if (!dropping_ || kept_.count(path) != 0)
    return;
  // Only the file that was read: a file of that name made since stays.
  const auto entry = files_.find(path);
  if (entry != files_.end() && entry->second.get() == bytes)
    files_.erase(entry);
}

}  // namespace rovan
