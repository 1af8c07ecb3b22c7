// Runs that share a folder, a console that cannot be written, and interrupted runs: what only
// real processes show, with their standard streams, signals and timing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using rovan::testing::read_file;
using rovan::testing::ScratchDir;
using rovan::testing::write_file;

const std::string kWaiting = "rovan: waiting for another run in this folder\n";

/// Where a child's standard output goes.
enum class Console { file, closed, dev_full, pipe_without_reader };

struct Child {
  pid_t pid = -1;
};

/// Starts rovan on one argument in the current folder. Standard error goes to `error_fd`, and
/// standard output as `console` says (to `output_fd` for a file).
Child start_rovan(const std::string& argument, Console console, int output_fd, int error_fd,
                  bool sigpipe_ignored = false) {
  int unread[2] = {-1, -1};
  if (console == Console::pipe_without_reader) {
    EXPECT_EQ(0, ::pipe2(unread, O_CLOEXEC));
    ::close(unread[0]);
    output_fd = unread[1];
  }
  if (console == Console::dev_full)
    output_fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  Child child;
  child.pid = ::fork();
  if (child.pid == 0) {
    ::signal(SIGPIPE, sigpipe_ignored ? SIG_IGN : SIG_DFL);
    const int input = ::open("/dev/null", O_RDONLY);
    ::dup2(input, STDIN_FILENO);
    ::dup2(error_fd, STDERR_FILENO);
    if (console == Console::closed)
      ::close(STDOUT_FILENO);
    else
      ::dup2(output_fd, STDOUT_FILENO);
    ::execl(ROVAN_EXE, ROVAN_EXE, argument.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (console == Console::pipe_without_reader || console == Console::dev_full)
    ::close(output_fd);
  return child;
}

int wait_for(const Child& child) {
  int status = 0;
  EXPECT_EQ(child.pid, ::waitpid(child.pid, &status, 0));
  return status;
}

/// A file that takes a child's output; read back after the child has ended.
class Capture {
 public:
  explicit Capture(const fs::path& path)
      : path_(fs::absolute(path)),
        fd_(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {}
  ~Capture() { ::close(fd_); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  int fd() const { return fd_; }
  std::string text() const { return read_file(path_); }

 private:
  fs::path path_;
  int fd_;
};

/// Runs rovan to its end; gives console, standard error and the wait status.
struct Ending {
  std::string console;
  std::string error;
  int status;
};
Ending run_alone(const std::string& argument, const fs::path& captures) {
  Capture out(captures / "alone.out");
  Capture err(captures / "alone.err");
  const int status = wait_for(start_rovan(argument, Console::file, out.fd(), err.fd()));
  return {out.text(), err.text(), status};
}

void lay_out_templates() {
  for (const char* name : {"ROM_form.coe", "ROM_form.vhd"})
    write_file(name, read_file(fs::path(ROVAN_TEMPLATES_DIR) / name));
}

/// A small program of its own for each number, after `filler` comment lines that make the run
/// take a while.
std::string program(int number, int filler) {
  std::string source;
  for (int i = 0; i < filler; ++i)
    source +=
        "; filler line " + std::to_string(i) + " of program " + std::to_string(number) + "\r\n";
  const std::string digit = std::to_string(number);
  source += "            CONSTANT step, 0" + digit +
            "\r\n"
            "start:      LOAD     s0, 00\r\n"
            "loop:       ADD      s0, step     ; count in steps of " +
            digit +
            "\r\n"
            "            OUTPUT   s0, 0" +
            digit +
            "\r\n"
            "            JUMP     NZ, loop\r\n"
            "            ADDRESS  " +
            digit +
            "0\r\n"
            "last:       CALL     start\r\n";
  return source;
}

const char* const kOutputExtensions[] = {".log", ".coe", ".vhd", ".fmt", ".hex", ".dec"};

/// The console and the six outputs of a finished run of `argument`.
std::map<std::string, std::string> results(const std::string& argument,
                                           const std::string& console) {
  std::map<std::string, std::string> files{{"console", console}};
  for (const char* extension : kOutputExtensions)
    files[argument + extension] = read_file(argument + extension);
  return files;
}

TEST(ParallelRuns, EachGivesWhatItGivesAlone) {
  ScratchDir scratch;
  lay_out_templates();
  fs::create_directory("captures");
  // Outputs in the current folder, named through it ("./p3"), and in two other folders.
  const std::string arguments[] = {"p1", "p2", "./p3", "one/p4", "two/p5"};
  std::map<std::string, std::map<std::string, std::string>> alone;
  for (int i = 0; i < 5; ++i) {
    const std::string& argument = arguments[i];
    write_file(argument + ".rvn", program(i + 1, 3000 + 1000 * i));
    const Ending ending = run_alone(argument, "captures");
    ASSERT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0) << ending.console;
    EXPECT_EQ("", ending.error);
    alone[argument] = results(argument, ending.console);
  }

  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<Capture>> outs;
    std::vector<std::unique_ptr<Capture>> errs;
    std::vector<Child> children;
    for (const std::string& argument : arguments) {
      const std::string name = "captures/" + std::to_string(children.size());
      outs.push_back(std::make_unique<Capture>(name + ".out"));
      errs.push_back(std::make_unique<Capture>(name + ".err"));
      children.push_back(
          start_rovan(argument, Console::file, outs.back()->fd(), errs.back()->fd()));
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
      const int status = wait_for(children[i]);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << arguments[i];
      const std::string error = errs[i]->text();
      EXPECT_TRUE(error.empty() || error == kWaiting) << error;
      EXPECT_TRUE(alone[arguments[i]] == results(arguments[i], outs[i]->text())) << arguments[i];
    }
  }
}

/// Holds the lock on a folder as a run does, until released.
class HeldLock {
 public:
  explicit HeldLock(const fs::path& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_EQ(0, ::flock(fd_, LOCK_EX));
  }
  ~HeldLock() { release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  void release() {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

/// What arrives on the pipe within the time given, up to its first line end.
std::string first_line(int fd, std::chrono::milliseconds patience) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0)
      continue;
    char buffer[256];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count <= 0)
      break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return text;
}

TEST(FolderLock, ARunWaitsForTheHolderThenRunsAsAlone) {
  struct Case {
    const char* argument;
    const char* locked;  // the current folder, or the folder of the outputs
  };
  for (const Case c : {Case{"prog", "."}, Case{"out/prog", "out"}}) {
    SCOPED_TRACE(c.argument);
    ScratchDir scratch;
    lay_out_templates();
    fs::create_directory("captures");
    write_file(std::string(c.argument) + ".rvn", program(1, 10));
    const Ending alone = run_alone(c.argument, "captures");
    ASSERT_TRUE(WIFEXITED(alone.status) && WEXITSTATUS(alone.status) == 0) << alone.console;
    write_file("pass1.dat", "left by an earlier run\r\n");
    write_file(std::string(c.argument) + ".hex", "left by an earlier run\r\n");

    HeldLock lock(c.locked);
    Capture out("captures/waiting.out");
    int error_pipe[2];
    ASSERT_EQ(0, ::pipe2(error_pipe, O_CLOEXEC));
    const Child child = start_rovan(c.argument, Console::file, out.fd(), error_pipe[1]);
    ::close(error_pipe[1]);

    EXPECT_EQ(kWaiting, first_line(error_pipe[0], std::chrono::seconds(20)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int status = 0;
    EXPECT_EQ(0, ::waitpid(child.pid, &status, WNOHANG)) << "the run did not wait";
    EXPECT_EQ("left by an earlier run\r\n", read_file("pass1.dat")) << "cleaned up while waiting";
    EXPECT_EQ("left by an earlier run\r\n", read_file(std::string(c.argument) + ".hex"));
    lock.release();

    status = wait_for(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ("", first_line(error_pipe[0], std::chrono::seconds(1)));
    ::close(error_pipe[0]);
    EXPECT_EQ(alone.console, out.text());
    EXPECT_EQ(alone.console, run_alone(c.argument, "captures").console);
  }
}

TEST(Console, ThatCannotBeWrittenEndsTheRunWithTheSystemsText) {
  struct Case {
    const char* what;
    Console console;
    int filler;  // source lines: a few fill no buffer, many fill it mid-run
    bool sigpipe_ignored;
    const char* error;  // null when the run ends by SIGPIPE
  };
  const Case cases[] = {
      {"full device, failure at the end", Console::dev_full, 0, false,
       "rovan: standard output: No space left on device\n"},
      {"full device, failure mid-run", Console::dev_full, 40000, false,
       "rovan: standard output: No space left on device\n"},
      {"closed standard output", Console::closed, 40000, false,
       "rovan: standard output: Bad file descriptor\n"},
      {"pipe without reader, SIGPIPE ignored", Console::pipe_without_reader, 40000, true,
       "rovan: standard output: Broken pipe\n"},
      {"pipe without reader, SIGPIPE at its default", Console::pipe_without_reader, 40000, false,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    lay_out_templates();
    write_file("prog.rvn", program(2, c.filler));
    Capture err("prog.err");

    const int status = wait_for(start_rovan("prog", c.console, -1, err.fd(), c.sigpipe_ignored));

    if (c.error == nullptr) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
      EXPECT_EQ("", err.text());
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(c.error, err.text());
    EXPECT_EQ(program(2, c.filler), read_file("prog.rvn"));
  }
}

/// True when `part` is the first (or, with `from_end`, the last) names of `order`.
bool is_end_of(const std::vector<std::string>& part, const std::vector<std::string>& order,
               bool from_end) {
  if (part.size() > order.size())
    return false;
  const auto start = order.begin() + (from_end ? order.size() - part.size() : 0);
  return std::equal(part.begin(), part.end(), start);
}

TEST(Interrupt, RemovesTheFilesBeingWrittenAndNothingElse) {
  // The order in which the clean-up deletes the thirteen files, and the order in which the
  // passes create them (pass 9 writes the last two together).
  const std::vector<std::string> deleted = {
      "pass1.dat", "pass2.dat", "pass3.dat", "pass4.dat", "pass5.dat", "constant.txt", "labels.txt",
      "prog.log",  "prog.coe",  "prog.fmt",  "prog.hex",  "prog.dec",  "prog.vhd"};
  const std::vector<std::string> created = {
      "pass1.dat", "pass2.dat", "constant.txt", "pass3.dat", "labels.txt", "pass4.dat", "pass5.dat",
      "prog.fmt",  "prog.log",  "prog.coe",     "prog.vhd",  "prog.hex",   "prog.dec"};
  ScratchDir scratch;
  lay_out_templates();
  fs::create_directory("captures");
  const std::string source = program(3, 80000);
  write_file("prog.rvn", source);
  const auto start = std::chrono::steady_clock::now();
  const Ending alone = run_alone("prog", "captures");
  const auto length = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(WIFEXITED(alone.status) && WEXITSTATUS(alone.status) == 0);
  std::map<std::string, std::string> whole;
  for (const std::string& name : created)
    whole[name] = read_file(name);

  int interrupted = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (int tenth = 1; tenth < 10; tenth += 2) {
      SCOPED_TRACE(std::string(strsignal(signal)) + " at " + std::to_string(tenth) + "/10");
      for (const auto& [name, bytes] : whole)
        write_file(name, bytes);
      Capture out("captures/cut.out");
      Capture err("captures/cut.err");
      const Child child = start_rovan("prog", Console::file, out.fd(), err.fd());
      std::this_thread::sleep_for(length * tenth / 10);
      ::kill(child.pid, signal);
      const int status = wait_for(child);
      if (WIFEXITED(status)) {
        EXPECT_EQ(0, WEXITSTATUS(status));  // finished before the signal came
        continue;
      }
      ++interrupted;
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
      // Every file that is there is whole. What is missing was either deleted by the clean-up
      // the signal cut short, or is the file being written and those the run had not begun.
      std::vector<std::string> missing_by_deletion;
      std::vector<std::string> missing_by_creation;
      for (const std::string& name : deleted) {
        if (!fs::exists(name))
          missing_by_deletion.push_back(name);
      }
      for (const std::string& name : created) {
        if (!fs::exists(name)) {
          missing_by_creation.push_back(name);
          continue;
        }
        EXPECT_TRUE(whole[name] == read_file(name)) << name << " is cut";
      }
      EXPECT_TRUE(is_end_of(missing_by_deletion, deleted, false) ||
                  is_end_of(missing_by_creation, created, true))
          << "missing: " << ::testing::PrintToString(missing_by_creation);
      EXPECT_EQ(source, read_file("prog.rvn"));
    }
  }
  EXPECT_GT(interrupted, 0) << "no signal came while a run was going";
}

}  // namespace
