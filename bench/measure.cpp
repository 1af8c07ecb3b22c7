// Measures one child process, or times a plain buffered copy, for bench/run.
//
//   measure run <dir> <console-file> <program> [arguments...]
//     runs the program in <dir> with its standard output in <console-file> and prints
//     "<wall seconds> <peak resident KiB> <bytes read> <bytes written> <exit status>"
//   measure copy <from> <to> <bytes to read> <bytes to write>
//     reads <from> in blocks of 256 KiB, the assembler's own buffer size, starting over at its
//     end, and writes those blocks to <to> until both counts are reached; prints
//     "<wall seconds>"
//
// The measuring is done here rather than in the script because a child forked from a large
// interpreter inherits that interpreter's resident size into its own peak.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::exit(1);
}

/// Bytes the process passed to read and write calls, from the kernel's accounting.
void io_counts(pid_t pid, unsigned long long& read_bytes, unsigned long long& written_bytes) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  unsigned long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:")
      read_bytes = value;
    if (key == "wchar:")
      written_bytes = value;
  }
}

int run(int argc, char** argv) {
  if (argc < 5)
    return 2;
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0)
    die("fork");
  if (pid == 0) {
    if (::chdir(argv[2]) != 0)
      die("chdir");
    const int console = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (console < 0 || nothing < 0 || ::dup2(console, 1) < 0 || ::dup2(nothing, 0) < 0)
      die("redirect");
    ::execv(argv[4], argv + 4);
    die("execv");
  }
  // Wait without reaping, so that the child's accounting can still be read.
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0)
    die("waitid");
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  unsigned long long read_bytes = 0;
  unsigned long long written_bytes = 0;
  io_counts(pid, read_bytes, written_bytes);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid)
    die("wait4");
  std::printf("%.6f %ld %llu %llu %d\n", seconds, usage.ru_maxrss, read_bytes, written_bytes,
              WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  return 0;
}

int copy(int argc, char** argv) {
  if (argc != 6)
    return 2;
  const unsigned long long to_read = std::strtoull(argv[4], nullptr, 10);
  const unsigned long long to_write = std::strtoull(argv[5], nullptr, 10);
  std::vector<char> buffer(256 * 1024);
  const auto start = Clock::now();
  const int from = ::open(argv[2], O_RDONLY);
  const int to = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (from < 0 || to < 0)
    die("open");
  unsigned long long done_read = 0;
  unsigned long long done_written = 0;
  std::size_t filled = buffer.size();
  while (done_read < to_read || done_written < to_write) {
    if (done_read < to_read) {
      const std::size_t want = static_cast<std::size_t>(
          std::min<unsigned long long>(buffer.size(), to_read - done_read));
      ssize_t got = ::read(from, buffer.data(), want);
      if (got == 0) {
        ::lseek(from, 0, SEEK_SET);
        got = ::read(from, buffer.data(), want);
      }
      if (got <= 0)
        die("read");
      done_read += static_cast<unsigned long long>(got);
      filled = static_cast<std::size_t>(got);
    }
    // Keep the writes in step with the reads, as a chain of copies would.
    while (done_written < to_write &&
           (done_read >= to_read || static_cast<long double>(done_written) * to_read <
                                        static_cast<long double>(done_read) * to_write)) {
      const std::size_t count =
          static_cast<std::size_t>(std::min<unsigned long long>(filled, to_write - done_written));
      const ssize_t put = ::write(to, buffer.data(), count);
      if (put <= 0)
        die("write");
      done_written += static_cast<unsigned long long>(put);
    }
  }
  ::close(from);
  if (::close(to) != 0)
    die("close");
  std::printf("%.6f\n", std::chrono::duration<double>(Clock::now() - start).count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "run") == 0)
    return run(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "copy") == 0)
    return copy(argc, argv);
  std::fprintf(stderr,
               "usage: measure run DIR CONSOLE PROGRAM [ARGS...] | copy FROM TO READ WRITE\n");
  return 2;
}
