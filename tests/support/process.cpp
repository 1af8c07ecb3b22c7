/*
 * Runs a program as a child process and collects what it left. run_program opens one unnamed
 * temporary file per output stream (or a named file for standard output), forks, and in the child
 * points standard input at /dev/null and the two output descriptors at those files before exec.
 * The parent waits for the child, then reads each file back from its start through rewound, which
 * also closes it. run_command is the same path with /bin/sh -c and the command text as its one
 * argument.
 */
#include "support/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace rovan::testing {
namespace {

// The child wrote through a duplicate of this file's descriptor, so the shared offset sits at the
// end; rewind goes back to the start and clearerr drops any end-of-file state before reading. The
// file is closed here, so each FILE may be passed only once.
std::string rewound(FILE* file) {
  std::string bytes;
  std::rewind(file);
  std::clearerr(file);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
}

}  // namespace

ProcessOutcome run_program(const std::string& program, const std::vector<std::string>& arguments,
                           const char* out_path) {
  // A named standard output file is opened with "w", so any earlier contents are truncated.
  FILE* out = out_path == nullptr ? std::tmpfile() : std::fopen(out_path, "w");
  FILE* err = std::tmpfile();
  // The failure text is returned in `out` with status -1.
  if (out == nullptr || err == nullptr)
    return {"", "cannot make the files for the streams", -1};
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only the child runs this block; descriptors 0, 1 and 2 are replaced before exec, so the
    // program inherits them.
    const int no_input = ::open("/dev/null", O_RDONLY);
    ::dup2(no_input, STDIN_FILENO);
    ::dup2(::fileno(out), STDOUT_FILENO);
    ::dup2(::fileno(err), STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    // execv needs the argument array ended by a null pointer; argv[0] is the program path itself.
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  // After the wait the child has exited, so both files hold everything it wrote.
  int wait_status = 0;
  ::waitpid(pid, &wait_status, 0);
  // rewound also closes the named file; its bytes are dropped so `out` stays empty as documented.
  std::string out_bytes = rewound(out);
  if (out_path != nullptr)
    out_bytes.clear();
  // A child ended by a signal is not WIFEXITED and gets -1; a failed exec shows as 127.
  return {out_bytes, rewound(err), WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1};
}

ProcessOutcome run_command(const std::string& command) {
  return run_program("/bin/sh", {"-c", command});
}

}  // namespace rovan::testing
