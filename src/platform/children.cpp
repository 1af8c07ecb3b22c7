#include "platform/children.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "platform/process.h"
#include "platform/signals.h"

extern char** environ;

namespace rovan::platform {
namespace {

namespace fs = std::filesystem;

/// What an interruption must end and remove, where a signal handler can reach it. The folders
/// point into the objects that own their names.
constexpr int kFolderSlots = 4;
std::atomic<const char*> folders_being_written[kFolderSlots];
std::atomic<pid_t> running_group{0};    ///< the started program, leader of its process group
std::atomic<pid_t> running_watcher{0};  ///< the process that started it and watches this one
static_assert(std::atomic<pid_t>::is_always_lock_free);

/// Empties the open folder `folder`, folders inside it too. Safe in a signal handler on Linux: it
/// reads the entries with the system call itself, into a buffer on the stack.
void empty_folder(int folder, int depth) noexcept {
#ifdef __linux__
  struct Entry {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
  };
  alignas(8) char buffer[4096];
  // Entries removed while the folder is read may hide others: read it again until a reading
  // removes nothing.
  for (int pass = 0; pass < 16; ++pass) {
    bool removed = false;
    ::lseek(folder, 0, SEEK_SET);
    for (;;) {
      const long count = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
      if (count <= 0)
        break;
      for (long at = 0; at < count;) {
        const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
        at += entry->length;
        const char* name = entry->name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
          continue;
        if (::unlinkat(folder, name, 0) == 0) {
          removed = true;
          continue;
        }
        if (errno != EISDIR || depth >= 32)
          continue;
        const int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner >= 0) {
          empty_folder(inner, depth + 1);
          ::close(inner);
        }
        if (::unlinkat(folder, name, AT_REMOVEDIR) == 0)
          removed = true;
      }
    }
    if (!removed)
      return;
  }
#else
  // Elsewhere the entries are read through the C library, which a handler should not call; the
  // folder is still removed on every ending but the rarest.
  const int copy = ::dup(folder);
  DIR* entries = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (entries == nullptr)
    return;
  while (const dirent* entry = ::readdir(entries)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
        ::unlinkat(folder, name, 0) == 0 || depth >= 32)
      continue;
    const int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner >= 0) {
      empty_folder(inner, depth + 1);
      ::close(inner);
    }
    ::unlinkat(folder, name, AT_REMOVEDIR);
  }
  ::closedir(entries);
#endif
}

void remove_folder(const char* path) noexcept {
  const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0)
    return;
  empty_folder(folder, 0);
  ::close(folder);
  ::rmdir(path);
}

void remove_folders_being_written() noexcept {
  for (std::atomic<const char*>& slot : folders_being_written) {
    if (const char* path = slot.load(); path != nullptr)
      remove_folder(path);
  }
}

/// What an interruption does first: the started program and all it started end (the watcher with
/// them, once it has collected the program), then the run's folders go.
void end_children_and_folders() noexcept {
  const int saved = errno;
  if (const pid_t group = running_group.load(); group > 0)
    ::kill(-group, SIGKILL);
  if (const pid_t watcher = running_watcher.load(); watcher > 0) {
    while (::waitpid(watcher, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  remove_folders_being_written();
  errno = saved;
}

bool gone(pid_t pid) {
  return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

/// The process number in `text` from `at` to the next '.' or its end; 0 when there is none.
pid_t process_in(const std::string& text, std::size_t at) {
  const std::size_t end = std::min(text.find('.', at), text.size());
  if (end == at || end - at > 9 || text.find_first_not_of("0123456789", at) < end)
    return 0;
  return static_cast<pid_t>(std::atoi(text.substr(at, end - at).c_str()));
}

/// Removes each folder of this user in `folder` that `owner` says belongs to a run now gone.
template <typename Owner>
void remove_folders_of_the_gone(const std::string& folder, Owner owner) {
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const pid_t pid = owner(entry->path().filename().string());
    struct stat facts {};
    if (pid == 0 || ::lstat(entry->path().c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode) ||
        facts.st_uid != ::getuid() || !gone(pid))
      continue;
    std::error_code ignored;
    fs::remove_all(entry->path(), ignored);
  }
}

bool write_all(int fd, const void* bytes, std::size_t size) noexcept {
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t count = ::write(fd, at, size);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return false;
    at += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

bool read_all(int fd, void* bytes, std::size_t size) noexcept {
  char* at = static_cast<char*>(bytes);
  while (size > 0) {
    const ssize_t count = ::read(fd, at, size);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return false;
    at += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

/// The ends of the pipes between this process and the watcher, and what the program gets.
struct Start {
  char* const* argv;
  char** environment;  ///< the program's, TMPDIR its own
  const char* folder;
  int log;
  int null;
  int watch;         ///< the watcher's end of the pipe this process alone holds open
  int this_end;      ///< this process's end of it
  int report;        ///< the watcher tells the program's number and its wait status here
  int report_other;  ///< this process's end of that
};

int child_ended_pipe[2] = {-1, -1};

extern "C" void note_child_ended(int) {
  const int saved = errno;
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = ::write(child_ended_pipe[1], &byte, 1);
  errno = saved;
}

/// The watcher, in the child of the fork: starts the program in a process group of its own,
/// tells its number, and waits for whichever comes first: its end (told, then the rest of its
/// group ends) or the end of the process that started the watcher (the group ends, the run's
/// folders go).
[[noreturn]] void watch(const Start& start) {
  ::close(start.this_end);
  ::close(start.report_other);
  for (const int signal : kInterruptSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
      ::signal(signal, SIG_DFL);
  }
  if (::pipe(child_ended_pipe) != 0)
    ::_exit(126);
  ::fcntl(child_ended_pipe[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(child_ended_pipe[1], F_SETFD, FD_CLOEXEC);
  ::fcntl(child_ended_pipe[1], F_SETFL, O_NONBLOCK);
  struct sigaction ended {};
  ended.sa_handler = note_child_ended;
  sigemptyset(&ended.sa_mask);
  ended.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  ::sigaction(SIGCHLD, &ended, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  const pid_t watcher = ::getpid();
  const pid_t program = ::fork();
  if (program < 0)
    ::_exit(126);
  if (program == 0) {
    ::setpgid(0, 0);
#ifdef __linux__
    // Should the watcher itself be killed, the program ends with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != watcher)
      ::_exit(126);
#endif
    ::signal(SIGCHLD, SIG_DFL);
    environ = start.environment;
    if (::dup2(start.null, 0) < 0 || ::dup2(start.log, 1) < 0 || ::dup2(start.log, 2) < 0 ||
        ::chdir(start.folder) != 0)
      ::_exit(126);
    ::execvp(start.argv[0], start.argv);
    ::_exit(127);
  }
  ::setpgid(program, program);
  if (!write_all(start.report, &program, sizeof program))
    ::kill(-program, SIGKILL);

  pollfd events[2] = {{start.watch, POLLIN, 0}, {child_ended_pipe[0], POLLIN, 0}};
  for (;;) {
    int status = 0;
    if (::waitpid(program, &status, WNOHANG) == program) {
      write_all(start.report, &status, sizeof status);
      ::kill(-program, SIGKILL);
      ::_exit(0);
    }
    if (::poll(events, 2, -1) < 0)
      continue;
    if (events[1].revents != 0) {
      char drained[64];
      [[maybe_unused]] const ssize_t ignored = ::read(child_ended_pipe[0], drained, sizeof drained);
    }
    char byte = 0;
    if (events[0].revents != 0 && ::read(start.watch, &byte, 1) <= 0) {
      ::kill(-program, SIGKILL);
      while (::waitpid(program, nullptr, 0) < 0 && errno == EINTR) {
      }
      remove_folders_being_written();
      ::_exit(0);
    }
  }
}

}  // namespace

PrivateFolder::PrivateFolder(std::string_view prefix) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  const std::string start = std::string(prefix) + ".";
  remove_folders_of_the_gone(base, [&](const std::string& name) {
    return name.starts_with(start) ? process_in(name, start.size()) : 0;
  });
  std::string pattern =
      (fs::path(base) / (start + std::to_string(::getpid()) + ".XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a folder for the run in " + base + ": " +
                             std::strerror(errno));
  path_ = pattern;
  also_on_interrupt(end_children_and_folders);
  slot_ = enter_folder_being_written(path_.c_str());
}

PrivateFolder::~PrivateFolder() {
  leave_folder_being_written(slot_);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

int enter_folder_being_written(const char* path) {
  also_on_interrupt(end_children_and_folders);
  for (int slot = 0; slot < kFolderSlots; ++slot) {
    const char* empty = nullptr;
    if (folders_being_written[slot].compare_exchange_strong(empty, path))
      return slot;
  }
  return -1;
}

void leave_folder_being_written(int slot) {
  if (slot >= 0)
    folders_being_written[slot].store(nullptr);
}

void remove_folders_of_runs_gone(const std::string& folder) {
  remove_folders_of_the_gone(folder, [](const std::string& name) {
    const std::size_t at = name.rfind(".building.");
    return at == std::string::npos ? 0 : process_in(name, at + 10);
  });
}

ProgramEnd run_program(const std::vector<std::string>& command, const std::string& folder,
                       const std::string& log,
                       std::optional<std::chrono::steady_clock::time_point> deadline) {
  also_on_interrupt(end_children_and_folders);
  std::vector<char*> argv;
  for (const std::string& argument : command)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The program's temporary files (a compiler's among them) go into a folder of its own in
  // `folder`, so that even those of a program killed halfway go with the folder.
  const std::string temporary = folder + "/tmp";
  ::mkdir(temporary.c_str(), 0700);
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable)
    if (std::strncmp(*variable, "TMPDIR=", 7) != 0)
      variables.emplace_back(*variable);
  variables.push_back("TMPDIR=" + temporary);
  std::vector<char*> environment;
  for (std::string& variable : variables)
    environment.push_back(variable.data());
  environment.push_back(nullptr);

  const int log_file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int watch_pipe[2] = {-1, -1};
  int report_pipe[2] = {-1, -1};
  const auto close_all = [&] {
    for (const int fd :
         {log_file, null, watch_pipe[0], watch_pipe[1], report_pipe[0], report_pipe[1]})
      if (fd >= 0)
        ::close(fd);
  };
  if (log_file < 0 || null < 0 || ::pipe(watch_pipe) != 0 || ::pipe(report_pipe) != 0) {
    const int error = errno;
    close_all();
    throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(error));
  }
  for (const int fd : {watch_pipe[0], watch_pipe[1], report_pipe[0], report_pipe[1]})
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);

  pid_t watcher = 0;
  pid_t program = 0;
  {
    // No interruption between the start and the entry that lets it end the program.
    const InterruptsHeldOff held;
    watcher = ::fork();
    if (watcher == 0)
      watch({argv.data(), environment.data(), folder.c_str(), log_file, null, watch_pipe[0],
             watch_pipe[1], report_pipe[1], report_pipe[0]});
    ::close(std::exchange(watch_pipe[0], -1));
    ::close(std::exchange(report_pipe[1], -1));
    if (watcher < 0 || !read_all(report_pipe[0], &program, sizeof program)) {
      const int error = errno;
      if (watcher > 0)
        ::waitpid(watcher, nullptr, 0);
      close_all();
      throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(error));
    }
    running_group.store(program);
    running_watcher.store(watcher);
  }

  ProgramEnd end;
  bool timed_out = false;
  int status = 0;
  for (;;) {
    int wait = -1;
    if (deadline && !timed_out) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      wait = static_cast<int>(std::clamp<long long>(left.count(), 0, 60'000));
    }
    pollfd report{report_pipe[0], POLLIN, 0};
    const int ready = ::poll(&report, 1, wait);
    if (ready > 0) {
      if (!read_all(report_pipe[0], &status, sizeof status))
        status = SIGKILL;  // the watcher was killed before it could tell
      break;
    }
    if (ready == 0 && deadline && std::chrono::steady_clock::now() >= *deadline) {
      timed_out = true;
      ::kill(-program, SIGKILL);
    }
  }
  {
    const InterruptsHeldOff held;
    while (::waitpid(watcher, nullptr, 0) < 0 && errno == EINTR) {
    }
    running_group.store(0);
    running_watcher.store(0);
  }
  close_all();
  std::error_code ignored;
  fs::remove_all(temporary, ignored);
  if (timed_out)
    end.kind = ProgramEnd::Kind::timed_out;
  else if (WIFEXITED(status))
    end = {WEXITSTATUS(status) == 127 ? ProgramEnd::Kind::not_found : ProgramEnd::Kind::exited,
           WEXITSTATUS(status)};
  else
    end = {ProgramEnd::Kind::signalled, WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL};
  return end;
}

}  // namespace rovan::platform
