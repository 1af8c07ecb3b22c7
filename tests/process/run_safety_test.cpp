// Runs that share a folder, a console that cannot be written, and interrupted runs: what only
// real processes show, with their standard streams, signals and timing.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
using rovan::testing::InFolder;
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
/// standard output as `console` says (to `output_fd` for a file). No core is dumped by the
/// signals whose default does so; `file_size_limit` is the child's `ulimit -f` in bytes.
Child start_rovan(const std::string& argument, Console console, int output_fd, int error_fd,
                  bool sigpipe_ignored = false, rlim_t file_size_limit = RLIM_INFINITY) {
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
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    const rlimit file_size{file_size_limit, file_size_limit};
    ::setrlimit(RLIMIT_FSIZE, &file_size);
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

constexpr uid_t kNobody = 65534;     ///< plants things, and runs where it cannot read
constexpr uid_t kOtherUser = 65533;  ///< runs where nobody has planted things

/// Becomes `user` in a child process, unless that is who the tests run as.
bool become(uid_t user) {
  return user == ::getuid() ||
         (::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0);
}

/// A folder under /tmp with programs and the templates, that runs of other users can use when
/// the tests run as root: the folder above it and a copy of rovan there are open to everyone,
/// wherever the build lies. Its mode is given after it is laid out.
class SharedFolder {
 public:
  SharedFolder(fs::perms mode, const std::vector<std::string>& sources) {
    std::string pattern = "/tmp/rovan-lock-test-XXXXXX";
    EXPECT_NE(nullptr, ::mkdtemp(pattern.data()));
    root_ = pattern;
    fs::permissions(root_, fs::perms(0755));
    fs::copy_file(ROVAN_EXE, root_ / "rovan");
    fs::permissions(root_ / "rovan", fs::perms(0755));
    folder_ = root_ / "w";
    fs::create_directory(folder_);
    for (const char* name : {"ROM_form.coe", "ROM_form.vhd"})
      write_file(folder_ / name, read_file(fs::path(ROVAN_TEMPLATES_DIR) / name));
    for (std::size_t i = 0; i < sources.size(); ++i)
      write_file(folder_ / ("p" + std::to_string(i) + ".rvn"), sources[i]);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
      fs::permissions(entry.path(), fs::perms(0644));
    fs::permissions(folder_, mode);
  }
  ~SharedFolder() {
    std::error_code ignored;
    fs::permissions(folder_, fs::perms(0755), ignored);
    fs::remove_all(root_, ignored);
  }
  SharedFolder(const SharedFolder&) = delete;
  SharedFolder& operator=(const SharedFolder&) = delete;

  const fs::path& root() const { return root_; }
  const fs::path& folder() const { return folder_; }
  fs::path lock_file() const { return folder_ / ".rovan.lock"; }

  /// Starts `rovan ARGUMENT` in the folder as `user`, with umask 077, so that a file made for
  /// other users' runs must be given its mode. Standard output to `output_fd` (-1: /dev/null),
  /// standard error to `error_fd`.
  Child start(uid_t user, const std::string& argument, int output_fd, int error_fd) const {
    const std::string rovan = (root_ / "rovan").string();
    Child child;
    child.pid = ::fork();
    if (child.pid == 0) {
      if (!become(user))
        ::_exit(126);
      ::umask(077);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, STDIN_FILENO);
      ::dup2(output_fd < 0 ? null : output_fd, STDOUT_FILENO);
      ::dup2(error_fd, STDERR_FILENO);
      if (::chdir(folder_.c_str()) != 0)
        ::_exit(125);
      ::execl(rovan.c_str(), rovan.c_str(), argument.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return child;
  }

 private:
  fs::path root_;
  fs::path folder_;
};

/// Does `what` as `user` in a child process; true when it says it succeeded.
template <typename What>
bool as_user(uid_t user, What what) {
  const pid_t pid = ::fork();
  if (pid == 0)
    ::_exit(become(user) && what() ? 0 : 1);
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// Holds the lock of a lock file, as a run that uses it does, as `user` in a child process,
/// until released; creates the file where it is missing.
class HeldLockFile {
 public:
  HeldLockFile(uid_t user, const fs::path& lock_file) {
    int taken[2];
    EXPECT_EQ(0, ::pipe2(taken, O_CLOEXEC));
    EXPECT_EQ(0, ::pipe2(release_, O_CLOEXEC));
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(release_[1]);
      const int fd =
          become(user) ? ::open(lock_file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW, 0644) : -1;
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
        ::_exit(1);
      char byte = 0;
      ::write(taken[1], &byte, 1);
      ::read(release_[0], &byte, 1);  // until the test closes its end
      ::_exit(0);
    }
    ::close(taken[1]);
    ::close(release_[0]);
    char byte = 1;
    EXPECT_EQ(1, ::read(taken[0], &byte, 1)) << "the lock was not taken";
    ::close(taken[0]);
  }
  ~HeldLockFile() { release(); }
  HeldLockFile(const HeldLockFile&) = delete;
  HeldLockFile& operator=(const HeldLockFile&) = delete;

  void release() {
    if (pid_ < 0)
      return;
    ::close(release_[1]);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
};

/// Starts a run that must wait for a held lock, checks that it waits, lets it go with `release`
/// and checks that it then runs to its end with status 0.
template <typename Release>
void expect_waits_then_runs(const SharedFolder& shared, uid_t user, Release release) {
  int error_pipe[2];
  ASSERT_EQ(0, ::pipe2(error_pipe, O_CLOEXEC));
  const Child child = shared.start(user, "p0", -1, error_pipe[1]);
  ::close(error_pipe[1]);
  EXPECT_EQ(kWaiting, first_line(error_pipe[0], std::chrono::seconds(20)));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  int status = 0;
  EXPECT_EQ(0, ::waitpid(child.pid, &status, WNOHANG)) << "the run did not wait";
  release();
  status = wait_for(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ("", first_line(error_pipe[0], std::chrono::seconds(1)));
  ::close(error_pipe[0]);
}

TEST(FolderLock, AFolderThatCannotBeOpenedIsLockedThroughItsLockFile) {
  // As nobody when the tests run as root; otherwise the owner, who cannot read mode 0333 either.
  const uid_t user = ::getuid() == 0 ? kNobody : ::getuid();
  SharedFolder shared(fs::perms(0333), {program(5, 10)});

  const int status = wait_for(shared.start(user, "p0", -1, STDERR_FILENO));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(fs::is_regular_file(shared.lock_file()));
  EXPECT_EQ(fs::perms(0666), fs::status(shared.lock_file()).permissions() & fs::perms::all)
      << "made for every user's runs, whatever the umask";
  EXPECT_TRUE(fs::exists(shared.folder() / "p0.hex"));
  EXPECT_EQ(0, fs::file_size(shared.lock_file())) << "never written";

  const int held = ::open(shared.lock_file().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(0, ::flock(held, LOCK_EX));
  expect_waits_then_runs(shared, user, [&] { ::close(held); });
  EXPECT_TRUE(fs::is_regular_file(shared.lock_file())) << "kept for the next run";
}

TEST(FolderLock, WhatAnotherUserPutsAtTheLockFileStopsTheRunOrMakesItWait) {
  if (::getuid() != 0)
    GTEST_SKIP() << "needs root, to run as other users";
  enum class Planted { link, fifo, folder, private_file, held_lock };
  struct Case {
    Planted planted;
    const char* reason;  // after "rovan: cannot lock this folder: "; none for a held lock
  };
  const Case cases[] = {
      {Planted::link, ".rovan.lock: Too many levels of symbolic links"},
      {Planted::fifo, ".rovan.lock is not a regular file"},
      {Planted::folder, ".rovan.lock is not a regular file"},
      {Planted::private_file, ".rovan.lock: Permission denied"},
      {Planted::held_lock, nullptr},
  };
  // A run that cannot read the folder, and one that can and so also takes a lock file it finds.
  for (const fs::perms mode : {fs::perms(0333), fs::perms(0777)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(static_cast<int>(c.planted)) + " in a folder of mode " +
                   std::to_string(static_cast<int>(mode)));
      SharedFolder shared(mode, {program(5, 10)});
      const fs::path target = shared.root() / "target";
      write_file(target, "not to be touched\n");
      fs::permissions(target, fs::perms(0666));
      for (const char* earlier : {"p0.hex", "pass1.dat"}) {
        write_file(shared.folder() / earlier, "left by an earlier run\r\n");
        fs::permissions(shared.folder() / earlier, fs::perms(0666));
      }
      const fs::path lock_file = shared.lock_file();
      if (c.planted == Planted::held_lock) {
        HeldLockFile held(kNobody, lock_file);
        expect_waits_then_runs(shared, kOtherUser, [&] { held.release(); });
        EXPECT_TRUE(fs::exists(shared.folder() / "p0.log"));
        continue;
      }
      ASSERT_TRUE(as_user(kNobody, [&] {
        switch (c.planted) {
          case Planted::link:
            return ::symlink(target.c_str(), lock_file.c_str()) == 0;
          case Planted::fifo:
            return ::mkfifo(lock_file.c_str(), 0666) == 0;
          case Planted::folder:
            return ::mkdir(lock_file.c_str(), 0777) == 0;
          default:
            return ::close(::open(lock_file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600)) == 0;
        }
      }));
      Capture err(shared.root() / "run.err");

      const int status = wait_for(shared.start(kOtherUser, "p0", -1, err.fd()));

      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
      EXPECT_EQ("rovan: cannot lock this folder: " + std::string(c.reason) + "\n", err.text());
      EXPECT_EQ("left by an earlier run\r\n", read_file(shared.folder() / "p0.hex"));
      EXPECT_EQ("left by an earlier run\r\n", read_file(shared.folder() / "pass1.dat"));
      EXPECT_FALSE(fs::exists(shared.folder() / "p0.log"));
      EXPECT_EQ("not to be touched\n", read_file(target));
      EXPECT_EQ(c.planted == Planted::link, fs::is_symlink(lock_file));
    }
  }
}

TEST(FolderLock, RunsThatCanAndCannotReadTheFolderTakeTurns) {
  if (::getuid() != 0)
    GTEST_SKIP() << "needs root, to run as another user";
  // Root reads the folder of mode 0333, nobody cannot; each pair shares the pass files.
  constexpr int kRuns = 8;
  std::vector<std::string> sources;
  for (int i = 0; i < kRuns; ++i)
    sources.push_back(program(i + 1, 1000 + 250 * i));
  SharedFolder shared(fs::perms(0333), sources);
  std::map<std::string, std::map<std::string, std::string>> alone;
  {
    InFolder in(shared.folder());
    for (int i = 0; i < kRuns; ++i) {
      const std::string argument = "p" + std::to_string(i);
      const Ending ending = run_alone(argument, shared.root());
      ASSERT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0);
      alone[argument] = results(argument, ending.console);
    }
  }
  EXPECT_FALSE(fs::exists(shared.lock_file())) << "a run that reads the folder leaves none";

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<Capture>> outs;
    std::vector<std::unique_ptr<Capture>> errs;
    std::vector<Child> children;
    for (int i = 0; i < kRuns; ++i) {
      const std::string name = (shared.root() / std::to_string(i)).string();
      outs.push_back(std::make_unique<Capture>(name + ".out"));
      errs.push_back(std::make_unique<Capture>(name + ".err"));
      const uid_t user = (i + round) % 2 == 0 ? 0 : kNobody;
      children.push_back(
          shared.start(user, "p" + std::to_string(i), outs.back()->fd(), errs.back()->fd()));
    }
    InFolder in(shared.folder());
    for (int i = 0; i < kRuns; ++i) {
      const std::string argument = "p" + std::to_string(i);
      const int status = wait_for(children[i]);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << argument;
      const std::string error = errs[i]->text();
      EXPECT_TRUE(error.empty() || error == kWaiting) << error;
      EXPECT_TRUE(alone[argument] == results(argument, outs[i]->text())) << argument;
    }
  }
  EXPECT_TRUE(fs::is_regular_file(shared.lock_file())) << "kept once a run needed it";
}

TEST(FolderLock, AFolderNoRunCanWriteIsNotLocked) {
  if (::getuid() != 0)
    GTEST_SKIP() << "needs root, to run as another user";
  // Outputs to a folder that nobody can only enter: no lock file can be made there, and no run
  // can write there either, so the run goes on and meets the folder as it would have.
  SharedFolder shared(fs::perms(0777), {program(5, 10)});
  fs::create_directory(shared.folder() / "out");
  fs::copy_file(shared.folder() / "p0.rvn", shared.folder() / "out" / "p0.rvn");
  fs::permissions(shared.folder() / "out" / "p0.rvn", fs::perms(0644));
  fs::permissions(shared.folder() / "out", fs::perms(0111));
  Capture out(shared.root() / "run.out");
  Capture err(shared.root() / "run.err");

  const int status = wait_for(shared.start(kNobody, "out/p0", out.fd(), err.fd()));

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  EXPECT_EQ("", err.text());
  // It fails where it first writes there, as it would have without any lock.
  EXPECT_NE(std::string::npos, out.text().find("PASS 5 - Writing reformatted")) << out.text();
  EXPECT_FALSE(fs::exists(shared.folder() / "out" / ".rovan.lock"));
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

// The order in which the clean-up deletes the thirteen files, and the order in which the passes
// create them (pass 9 writes the last two together).
const std::vector<std::string> kDeleted = {
    "pass1.dat", "pass2.dat", "pass3.dat", "pass4.dat", "pass5.dat", "constant.txt", "labels.txt",
    "prog.log",  "prog.coe",  "prog.fmt",  "prog.hex",  "prog.dec",  "prog.vhd"};
const std::vector<std::string> kCreated = {
    "pass1.dat", "pass2.dat", "constant.txt", "pass3.dat", "labels.txt", "pass4.dat", "pass5.dat",
    "prog.fmt",  "prog.log",  "prog.coe",     "prog.vhd",  "prog.hex",   "prog.dec"};

/// The files of a whole run of prog, by name, as the run just finished left them.
std::map<std::string, std::string> files_of_whole_run() {
  std::map<std::string, std::string> whole;
  for (const std::string& name : kCreated)
    whole[name] = read_file(name);
  return whole;
}

/// After a run that a signal ended: every file that is there is whole. What is missing was either
/// deleted by the clean-up the signal cut short, or is the file being written and those the run
/// had not begun.
void expect_no_cut_file(const std::map<std::string, std::string>& whole) {
  std::vector<std::string> missing_by_deletion;
  std::vector<std::string> missing_by_creation;
  for (const std::string& name : kDeleted) {
    if (!fs::exists(name))
      missing_by_deletion.push_back(name);
  }
  for (const std::string& name : kCreated) {
    if (!fs::exists(name)) {
      missing_by_creation.push_back(name);
      continue;
    }
    EXPECT_TRUE(whole.at(name) == read_file(name)) << name << " is cut";
  }
  EXPECT_TRUE(is_end_of(missing_by_deletion, kDeleted, false) ||
              is_end_of(missing_by_creation, kCreated, true))
      << "missing: " << ::testing::PrintToString(missing_by_creation);
  EXPECT_FALSE(fs::exists(".rovan.lock")) << "the lock file made for the run's time is left";
}

TEST(Interrupt, RemovesTheFilesBeingWrittenAndNothingElse) {
  ScratchDir scratch;
  lay_out_templates();
  fs::create_directory("captures");
  const std::string source = program(3, 80000);
  write_file("prog.rvn", source);
  const auto start = std::chrono::steady_clock::now();
  const Ending alone = run_alone("prog", "captures");
  const auto length = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(WIFEXITED(alone.status) && WEXITSTATUS(alone.status) == 0);
  const std::map<std::string, std::string> whole = files_of_whole_run();

  // SIGINT, SIGTERM and SIGHUP at points through the whole run, passes 5 to 9 included.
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
      expect_no_cut_file(whole);
      EXPECT_EQ(source, read_file("prog.rvn"));
    }
  }
  EXPECT_GT(interrupted, 0) << "no signal came while a run was going";

  // The other signals a run handles, by the same handler, each sent while a pass is writing:
  // when the console has come two fifths and three fifths of its way through passes 1 to 4,
  // which does not depend on how busy the machine is.
  for (int signal :
       {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGXFSZ, SIGXCPU}) {
    for (int fifths : {2, 3}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + " at " + std::to_string(fifths) + "/5");
      for (const auto& [name, bytes] : whole)
        write_file(name, bytes);
      Capture out("captures/cut.out");
      Capture err("captures/cut.err");
      const Child child = start_rovan("prog", Console::file, out.fd(), err.fd());
      const std::uintmax_t mark = alone.console.size() * fifths / 5;
      bool ended = false;
      int status = 0;
      while (!ended && fs::file_size("captures/cut.out") < mark) {
        ended = ::waitpid(child.pid, &status, WNOHANG) == child.pid;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      if (ended) {
        ADD_FAILURE() << "the run ended before its console came so far";
        continue;
      }
      ::kill(child.pid, signal);
      status = wait_for(child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
      expect_no_cut_file(whole);
      EXPECT_EQ(source, read_file("prog.rvn"));
    }
  }
}

TEST(Interrupt, ByAReaderThatLeavesOrAFileSizeLimitRemovesTheFileBeingWritten) {
  ScratchDir scratch;
  lay_out_templates();
  fs::create_directory("captures");
  write_file("prog.rvn", program(4, 40000));
  ASSERT_EQ(0, WEXITSTATUS(run_alone("prog", "captures").status));
  const std::map<std::string, std::string> whole = files_of_whole_run();
  ASSERT_GT(whole.at("pass1.dat").size(), 100000u);

  {
    SCOPED_TRACE("rovan prog | head -c 100");
    for (const auto& [name, bytes] : whole)
      write_file(name, bytes);
    int console[2];
    ASSERT_EQ(0, ::pipe2(console, O_CLOEXEC));
    Capture err("captures/head.err");
    const Child child = start_rovan("prog", Console::file, console[1], err.fd());
    ::close(console[1]);
    char first[100];
    EXPECT_GT(::read(console[0], first, sizeof first), 0);
    ::close(console[0]);
    const int status = wait_for(child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
    EXPECT_EQ("", err.text());
    expect_no_cut_file(whole);
  }
  {
    SCOPED_TRACE("ulimit -f: 100 KiB");
    for (const auto& [name, bytes] : whole)
      write_file(name, bytes);
    Capture out("captures/limited.out");
    Capture err("captures/limited.err");
    const int status =
        wait_for(start_rovan("prog", Console::file, out.fd(), err.fd(), false, 100 * 1024));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_FALSE(fs::exists("pass1.dat")) << "left cut short";
    expect_no_cut_file(whole);
  }
}

}  // namespace
