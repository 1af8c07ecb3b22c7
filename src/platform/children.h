#pragma once

// POSIX only: the programs a tool starts (the HDL simulators of rovan-run-firmware) and the
// private folder they work in, with nothing of either left behind however the tool ends.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovan::platform {

/// A folder of this run's own in $TMPDIR (else /tmp), named PREFIX.PID.XXXXXX. It goes, with all
/// it holds, when the object goes and when the run is interrupted (`prepare_process`); if this
/// process is killed outright, the watcher of its started program removes it. Making one first
/// removes the folders of PREFIX that runs now gone left behind. Throws std::runtime_error when
/// it cannot be made.
class PrivateFolder {
 public:
  explicit PrivateFolder(std::string_view prefix);
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int slot_ = -1;
};

/// Enters `path` (which must outlive the entry) among the folders removed on an interruption: a
/// folder being filled aside, to be renamed into place once complete. Gives the slot, or -1.
int enter_folder_being_written(const char* path);
/// Forgets the entry of `slot`; -1 is no entry.
void leave_folder_being_written(int slot);

/// Removes the folders named `NAME.building.PID` in `folder` whose process PID has gone.
void remove_folders_of_runs_gone(const std::string& folder);

/// How a started program ended.
struct ProgramEnd {
  enum class Kind { exited, signalled, not_found, timed_out };
  Kind kind = Kind::exited;
  int code = 0;  ///< the exit status, or the signal that ended it
};

/// Runs `command` (found on PATH, never through a shell) in `folder`, standard input from
/// /dev/null, standard output and error appended to `log`, TMPDIR a folder of its own in
/// `folder`, removed when it ends. It runs in a process group of its
/// own, which ends, with everything the program started, when the program ends, at `deadline`,
/// when this process is interrupted, and within a moment when this process dies, by SIGKILL too
/// (a watcher process sees the end of a pipe only this process holds). Throws std::runtime_error
/// when it cannot be started.
ProgramEnd run_program(const std::vector<std::string>& command, const std::string& folder,
                       const std::string& log,
                       std::optional<std::chrono::steady_clock::time_point> deadline);

}  // namespace rovan::platform
