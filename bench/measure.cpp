// Measures one child process, or times a plain buffered copy, for bench/run.
//
//   measure run <dir> <console-file> <program> [arguments...]
//     runs the program in <dir> with its standard output in <console-file> and prints
//     "<wall seconds> <peak resident KiB> <bytes read> <bytes written> <exit status>"
//   measure pair <dir> <pairs> <floor program> <program> [arguments...]
//     runs the floor program (without arguments) and the program in <dir>, one after the other,
//     <pairs> times, the one that goes first alternating, with standard output on /dev/null;
//     prints "<median floor seconds> <median program seconds> <median of the pairs' ratios>"
//   measure versus <dir> <pairs> <old program> <new program> [arguments...]
//     the same with two builds of one program, both given the arguments, and standard error on
//     /dev/null as well (rovan-sim's stop line); prints "<median old seconds> <median new
//     seconds> <median of the pairs' ratios, new over old>"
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

#include <algorithm>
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

/// Wall seconds of one run of `argv` in `dir`; a run that fails ends the measuring.
double time_once(const char* dir, char* const* argv, bool quiet) {
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0)
    die("fork");
  if (pid == 0) {
    const int nothing = ::open("/dev/null", O_RDWR);
    if (::chdir(dir) != 0 || nothing < 0 || ::dup2(nothing, 0) < 0 || ::dup2(nothing, 1) < 0 ||
        (quiet && ::dup2(nothing, 2) < 0))
      die("child");
    ::execv(argv[0], argv);
    die("exec");
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid)
    die("waitpid");
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s ended with status %d\n", argv[0], status);
    std::exit(1);
  }
  return seconds;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Timed in pairs, one run of each right after the other, so that the load of a shared machine,
// which comes and goes over seconds, weighs on both runs of a pair alike.
void time_pairs(const char* dir, int pairs, char* const* first, char* const* second, bool quiet) {
  std::vector<double> first_times;
  std::vector<double> second_times;
  std::vector<double> ratios;
  for (int i = 0; i < pairs; ++i) {
    double first_seconds = 0;
    double second_seconds = 0;
    if (i % 2 == 0) {
      first_seconds = time_once(dir, first, quiet);
      second_seconds = time_once(dir, second, quiet);
    } else {
      second_seconds = time_once(dir, second, quiet);
      first_seconds = time_once(dir, first, quiet);
    }
    first_times.push_back(first_seconds);
    second_times.push_back(second_seconds);
    ratios.push_back(second_seconds / first_seconds);
  }
  std::printf("%.6f %.6f %.4f\n", median(first_times), median(second_times), median(ratios));
}

int pair(int argc, char** argv) {
  if (argc < 6)
    return 2;
  char* floor_argv[] = {argv[4], nullptr};
  time_pairs(argv[2], std::atoi(argv[3]), floor_argv, argv + 5, false);
  return 0;
}

int versus(int argc, char** argv) {
  if (argc < 6)
    return 2;
  std::vector<char*> old_argv(argv + 4, argv + argc + 1);
  old_argv.erase(old_argv.begin() + 1);  // the new program's name
  time_pairs(argv[2], std::atoi(argv[3]), old_argv.data(), argv + 5, true);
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
  if (argc >= 2 && std::strcmp(argv[1], "pair") == 0)
    return pair(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "versus") == 0)
    return versus(argc, argv);
  std::fprintf(stderr,
               "usage: measure run DIR CONSOLE PROGRAM [ARGS...] | copy FROM TO READ WRITE | "
               "pair DIR PAIRS FLOOR PROGRAM [ARGS...] | versus DIR PAIRS OLD NEW [ARGS...]\n");
  return 2;
}
