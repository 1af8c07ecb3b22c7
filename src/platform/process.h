#pragma once

#include "platform/platform.h"

namespace rovan {

/// Sets up the process around a run: the standard streams as `platform::prepare_standard_streams`
/// leaves them (a closed standard descriptor held by a stand-in that refuses every write, so no
/// file of the run takes its place), and every interruption (`platform::on_interrupt`: the
/// signals that end a process and can be caught; Ctrl-C and its kin on Windows) removes the files
/// being written before the process ends as the interruption says.
void prepare_process();

/// Enters `path` (which must outlive the entry) among the files being written; gives the slot
/// that holds it, or -1 when all are taken (only a test opens that many files).
int enter_file_being_written(const char* path);
/// Forgets the entry of `slot`; -1 is no entry.
void leave_file_being_written(int slot);

/// Removes every file that is being written at this moment and nothing else. Safe to call from a
/// signal handler: it neither allocates nor takes a lock.
void remove_files_being_written() noexcept;

/// Adds `clean_up` to what an interruption does before the files being written are removed (the
/// programs a tool started end first, since they may be writing). `clean_up` must be safe in a
/// signal handler. Adding the same one twice adds it once.
void also_on_interrupt(void (*clean_up)() noexcept);

}  // namespace rovan
