/*
 * Keeps one pending test fault and the creation hook as file-scope state: inject_fault arms the
 * fault, each matching fault_strikes call uses up its skip count, and the next one disarms it and
 * sets errno, so an injected fault strikes only once.
 */
#include "model/fault_injection.h"

#include <cerrno>

namespace rovan {
namespace {

struct Fault {
  FileCall call;
  int error;
  int skip;
};

bool fault_armed = false;
/// The pending fault, while `fault_armed`.
Fault pending_fault{};
void (*create_hook)(const char* path) = nullptr;

}  // namespace

void inject_fault(FileCall call, int error, int skip) {
  pending_fault = Fault{call, error, skip};
  fault_armed = true;
}

bool fault_pending() {
  return fault_armed;
}

void clear_fault() {
  fault_armed = false;
}

void before_create(void (*hook)(const char* path)) {
  create_hook = hook;
}

void before_create_strikes(const char* path) {
  if (create_hook != nullptr) [[unlikely]]
    create_hook(path);
}

bool fault_strikes(FileCall call) {
  if (!fault_armed) [[likely]]
    return false;
  if (pending_fault.call != call)
    return false;
  // Only calls of the armed kind use up the skip count, because other kinds returned above.
  if (pending_fault.skip > 0) {
    --pending_fault.skip;
    return false;
  }
  fault_armed = false;
  errno = pending_fault.error;
  return true;
}

}  // namespace rovan
