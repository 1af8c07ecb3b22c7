#include "platform/process.h"

#include <atomic>

namespace rovan {
namespace {

/// The names of the files being written, where an interrupt handler can reach them: the
/// assembler has two open at most, each tool one. Each points into the object that owns the name.
constexpr int kWriteSlots = 8;
std::atomic<const char*> files_being_written[kWriteSlots];
static_assert(std::atomic<const char*>::is_always_lock_free);

using CleanUp = void (*)() noexcept;
constexpr int kCleanUpSlots = 4;
std::atomic<CleanUp> more_clean_ups[kCleanUpSlots];

void clean_up_on_interrupt() noexcept {
  for (std::atomic<CleanUp>& slot : more_clean_ups) {
    if (const CleanUp clean_up = slot.load(); clean_up != nullptr)
      clean_up();
  }
  remove_files_being_written();
}

}  // namespace

void prepare_process() {
  platform::prepare_standard_streams();
  platform::on_interrupt(clean_up_on_interrupt);
}

void also_on_interrupt(void (*clean_up)() noexcept) {
  for (std::atomic<CleanUp>& slot : more_clean_ups) {
    CleanUp empty = nullptr;
    if (slot.compare_exchange_strong(empty, clean_up) || empty == clean_up)
      return;
  }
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
