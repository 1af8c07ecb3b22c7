#pragma once

#include <signal.h>

namespace rovan {

/// The signals on which a process removes the files it is writing before it ends: every signal
/// whose default action ends the process and that can be caught, asked for (SIGINT, SIGTERM,
/// SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2), set off by a timer (SIGALRM, SIGVTALRM, SIGPROF) or by a
/// limit or a reader gone (SIGXFSZ, SIGXCPU, SIGPIPE). The one list for every tool.
inline constexpr int kInterruptSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                            SIGALRM, SIGVTALRM, SIGPROF, SIGXFSZ, SIGXCPU, SIGPIPE};

/// Sets up the process around a run: a standard descriptor that is closed is held by a stand-in
/// that refuses every write (so no file of the run takes its number, and output to it fails as
/// it should), and the interrupt signals remove the files being written before the process ends
/// as the signal says. A signal the process was started with ignored stays so.
void prepare_process();

/// Holds the interrupt signals off while a file and its entry among the files being written
/// come and go together, so a handler never finds one without the other.
class SignalsHeldOff {
 public:
  SignalsHeldOff();
  ~SignalsHeldOff();
  SignalsHeldOff(const SignalsHeldOff&) = delete;
  SignalsHeldOff& operator=(const SignalsHeldOff&) = delete;

 private:
  sigset_t previous_;
};

/// Enters `path` (which must outlive the entry) among the files being written; gives the slot
/// that holds it, or -1 when all are taken (only a test opens that many files).
int enter_file_being_written(const char* path);
/// Forgets the entry of `slot`; -1 is no entry.
void leave_file_being_written(int slot);

/// Removes every file that is being written at this moment and nothing else. Safe to call from a
/// signal handler: it neither allocates nor takes a lock.
void remove_files_being_written() noexcept;

}  // namespace rovan
