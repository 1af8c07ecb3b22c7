// A seam in the file layer for the tests: it makes one operating-system call fail on demand, for
// the refusals that cannot be produced for real (root reads every file; descriptors and memory
// do not run out when asked). The pending fault is the program's one global; a normal run never
// arms it and pays one test of a flag per call.
#pragma once

namespace rovan {

/// The operating-system calls of the file layer, by which a test names the one that is to fail.
enum class FileCall { open_read, open_write, read, write, close_write, unlink };

/// The call of this kind after `skip` further ones fails once with `error`. One fault is pending
/// at a time.
void inject_fault(FileCall call, int error, int skip = 0);
/// True while an injected fault has not struck yet.
bool fault_pending();
/// Withdraws a fault that has not struck.
void clear_fault();

/// Called with the name of every file just before the file layer creates it, so a test can put
/// something in its place. Null withdraws it.
void before_create(void (*hook)(const char* path));

/// For the file layer, before it creates `path`: runs the hook a test set, if any.
void before_create_strikes(const char* path);

/// For the file layer, before each call: true, with errno set, when the pending fault strikes it.
bool fault_strikes(FileCall call);

}  // namespace rovan
