#include "model/memory_files.h"

#include <algorithm>
#include <cstdio>

#include "model/failure.h"

namespace rovan {

/// The bytes of one file: in memory, or in a private temporary file once they grew large.
class MemoryFiles::Content {
 public:
  Content() = default;
  explicit Content(std::string bytes) : bytes_(std::move(bytes)), size_(bytes_.size()) {}
  ~Content() {
    if (file_ != nullptr)
      std::fclose(file_);
  }
  Content(const Content&) = delete;
  Content& operator=(const Content&) = delete;

  std::size_t size() const { return size_; }

  /// Appends bytes; moves them all to a private file first when they would grow past
  /// `largest_in_memory` (0: never).
  void append(const char* bytes, std::size_t size, std::size_t largest_in_memory) {
    if (file_ == nullptr && !stays_ && largest_in_memory != 0 && size_ + size > largest_in_memory)
      move_out();
    if (file_ == nullptr) {
      bytes_.append(bytes, size);
    } else if (std::fseek(file_, 0, SEEK_END) != 0 || std::fwrite(bytes, 1, size, file_) != size) {
      // The private file is full: what it holds comes back, and the rest stays in memory.
      bring_back();
      bytes_.append(bytes, size);
    }
    size_ += size;
  }

  /// Copies up to `size` bytes from `position`; gives how many.
  std::size_t read(std::size_t position, char* into, std::size_t size) {
    const std::size_t count = std::min(size, size_ - std::min(position, size_));
    if (count == 0)
      return 0;
    if (file_ == nullptr) {
      std::copy_n(bytes_.data() + position, count, into);
      return count;
    }
    if (std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0 ||
        std::fread(into, 1, count, file_) != count)
      throw Failure(kReadPastEnd);
    return count;
  }

  /// All the bytes in memory, read back from the private file if they were moved out.
  const std::string& bytes() {
    if (file_ != nullptr)
      bring_back();
    return bytes_;
  }

 private:
  void move_out() {
    // Offsets are a `long` to the standard library: where it is narrower than a size, nothing
    // moves out.
    stays_ = true;
    if constexpr (sizeof(long) < sizeof(std::size_t))
      return;
    std::FILE* file = std::tmpfile();
    if (file == nullptr)
      return;
    // Every read and write is a buffer of the run's own, so the library's would only copy.
    if (std::setvbuf(file, nullptr, _IONBF, 0) != 0 ||
        std::fwrite(bytes_.data(), 1, bytes_.size(), file) != bytes_.size()) {
      std::fclose(file);
      return;
    }
    file_ = file;
    stays_ = false;
    std::string().swap(bytes_);
  }

  void bring_back() {
    std::string bytes(size_, '\0');
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fread(bytes.data(), 1, size_, file_) != size_)
      throw Failure(kReadPastEnd);
    std::fclose(file_);
    file_ = nullptr;
    stays_ = true;
    bytes_ = std::move(bytes);
  }

  std::string bytes_;
  std::FILE* file_ = nullptr;
  std::size_t size_ = 0;
  /// Kept in memory for good: no private file could be made, or it filled up.
  bool stays_ = false;
};

class MemoryReader final : public FileReader {
 public:
  MemoryReader(MemoryFiles& files, std::string path, std::shared_ptr<MemoryFiles::Content> bytes)
      : files_(files), path_(std::move(path)), bytes_(std::move(bytes)) {}

  std::size_t read(char* into, std::size_t size) override {
    const std::size_t count = bytes_->read(position_, into, size);
    position_ += count;
    if (count == 0)
      files_.read_to_end(path_, bytes_.get());
    return count;
  }

 private:
  MemoryFiles& files_;
  std::string path_;
  std::shared_ptr<MemoryFiles::Content> bytes_;
  std::size_t position_ = 0;
};

namespace {

class MemoryWriter final : public FileWriter {
 public:
  MemoryWriter(std::shared_ptr<MemoryFiles::Content> bytes, std::size_t largest_in_memory)
      : bytes_(std::move(bytes)), largest_in_memory_(largest_in_memory) {}

  void write(const char* bytes, std::size_t size) override {
    bytes_->append(bytes, size, largest_in_memory_);
  }
  void close() override {}

 private:
  std::shared_ptr<MemoryFiles::Content> bytes_;
  std::size_t largest_in_memory_;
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
  entry->second = std::make_shared<Content>();
  return std::make_unique<MemoryWriter>(entry->second, largest_in_memory_);
}

bool MemoryFiles::remove(const std::string& path) {
  return files_.erase(path) != 0;
}

void MemoryFiles::put(const std::string& path, std::string bytes) {
  files_[path] = std::make_shared<Content>(std::move(bytes));
}

const std::string* MemoryFiles::find(const std::string& path) {
  const auto entry = files_.find(path);
  return entry == files_.end() ? nullptr : &entry->second->bytes();
}

std::map<std::string, std::string> MemoryFiles::all() {
  std::map<std::string, std::string> copies;
  for (const auto& [name, bytes] : files_)
    copies.emplace(name, bytes->bytes());
  return copies;
}

void MemoryFiles::drop_files_once_read(std::set<std::string> kept) {
  dropping_ = true;
  kept_ = std::move(kept);
}

void MemoryFiles::move_large_files_out(std::size_t bytes) {
  largest_in_memory_ = bytes;
}

void MemoryFiles::read_to_end(const std::string& path, const Content* bytes) {
  if (!dropping_ || kept_.count(path) != 0)
    return;
  // Only the file that was read: a file of that name made since stays.
  const auto entry = files_.find(path);
  if (entry != files_.end() && entry->second.get() == bytes)
    files_.erase(entry);
}

}  // namespace rovan
