#pragma once

// POSIX only: included by posix.cpp and by the tests of what each signal does.

#include <signal.h>

namespace rovan::platform {

/// The signals on which a process removes the files it is writing before it ends: every signal
/// whose default action ends the process and that can be caught, asked for (SIGINT, SIGTERM,
/// SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2), set off by a timer (SIGALRM, SIGVTALRM, SIGPROF) or by a
/// limit or a reader gone (SIGXFSZ, SIGXCPU, SIGPIPE). The one list for every tool.
inline constexpr int kInterruptSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                            SIGALRM, SIGVTALRM, SIGPROF, SIGXFSZ, SIGXCPU, SIGPIPE};

}  // namespace rovan::platform
