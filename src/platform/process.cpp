#include "platform/process.h"

#include <atomic>

namespace rovan {
namespace {

/// The names of the files being written, where an interrupt handler can reach them: the
/// assembler has two open at most, each tool one. Each points into the object that owns the name.
constexpr int kWriteSlots = 8;
std::atomic<const char*> files_being_written[kWriteSlots];
static_assert(std::atomic<const char*>::is_always_lock_free);

}  // namespace

void prepare_process() {
  platform::prepare_standard_streams();
  platform::on_interrupt(remove_files_being_written);
}

int enter_file_being_written(const char* path) {
  for (int slot = 0; slot < kWriteSlots; ++slot) {
    const char* empty = nullptr;
    if (files_being_written[slot].compare_exchange_strong(empty, path))
      return slot;
  }
  return -1;
}

void leave_file_being_written(int slot) {
  if (slot >= 0)
    files_being_written[slot].store(nullptr);
}

void remove_files_being_written() noexcept {
  for (std::atomic<const char*>& slot : files_being_written) {
    if (const char* path = slot.load(); path != nullptr)
      platform::remove_file(path);
  }
}

}  // namespace rovan
