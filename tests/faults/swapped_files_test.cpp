// Something other than the expected file under a name the run reads or writes, and a console
// that refuses its lines: the run ends cleanly and touches nothing it does not own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <streambuf>

#include "app/run_control.h"
#include "faults/reports.h"
#include "model/fault_injection.h"
#include "model/files.h"

namespace rovan {
namespace {

namespace fs = std::filesystem;
using testing::kRunFiles;
using testing::read_file;
using testing::ScratchDir;
using testing::unexpected_failure;
using testing::write_file;

void lay_out_example() {
  write_file("prog.rvn", read_file(fs::path(ROVAN_EXAMPLES_DIR) / "demo.rvn"));
  for (const char* name : {"ROM_form.vhd", "ROM_form.coe"})
    write_file(name, read_file(fs::path(ROVAN_TEMPLATES_DIR) / name));
}

// Checks the length first, so that the offset given to compare never wraps below zero: with text
// "ab" and end "abc" it returns false without comparing.
bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

/// The name before which a link to outside/target is planted, just before the run creates it.
std::string planted_name;

// Installed as the run's before_create hook, it sees each path just before the run creates it, and
// plants a link to outside/target only for the one name held in planted_name.
void plant_link(const char* path) {
  if (planted_name == path)
    fs::create_symlink("outside/target", path);
}

// Clears the hook on leaving scope, even when an assertion ends the test early, so that later
// tests run without plant_link.
struct HookGuard {
  ~HookGuard() { before_create(nullptr); }
};

TEST(SwappedFile, ALinkPlantedAfterTheCleanUpIsNeitherFollowedNorReplaced) {
  HookGuard guard;
  // One hook serves all five names; only planted_name changes from one pass of the loop to the
  // next.
  before_create(plant_link);
  for (const char* name : {"pass1.dat", "pass3.dat", "labels.txt", "prog.log", "prog.hex"}) {
    SCOPED_TRACE(name);
    ScratchDir scratch;
    lay_out_example();
    write_file("outside/target", "kept\r\n");
    planted_name = name;

    const testing::Transcript transcript = testing::run_rovan("prog");

    EXPECT_EQ(kExitFailure, transcript.status);
    // A link in place of a file the run is about to create must end the run with failure 75.
    EXPECT_TRUE(ends_with(transcript.console, unexpected_failure(75))) << transcript.console;
    // The outside file keeps its bytes and the link stays a link, so the run neither wrote through
    // the link nor replaced it.
    EXPECT_EQ("kept\r\n", read_file("outside/target"));
    EXPECT_TRUE(fs::is_symlink(name));
  }
}

// Links left from before the run are removed by the clean-up as links, and their targets keep
// their bytes; the passes then write regular files in their place.
TEST(SwappedFile, LinksLeftBeforeTheRunGoWithTheCleanUpAndTheirTargetsStay) {
  ScratchDir scratch;
  lay_out_example();
  for (const char* name : kRunFiles) {
    write_file(fs::path("outside") / name, "kept\r\n");
    fs::create_symlink(fs::path("outside") / name, name);
  }

  const testing::Transcript transcript = testing::run_rovan("prog");

  EXPECT_EQ(kExitSuccess, transcript.status) << transcript.console;
  for (const char* name : kRunFiles) {
    EXPECT_EQ("kept\r\n", read_file(fs::path("outside") / name)) << name;
    EXPECT_FALSE(fs::is_symlink(name)) << name;
    EXPECT_TRUE(fs::is_regular_file(name)) << name;
  }
}

/// Ends the test process if a run waits on something for ever.
struct HangGuard {
  // SIGALRM's default action ends the process, so a run blocked in an open or a read that never
  // returns fails the test after 60 seconds instead of hanging it.
  HangGuard() { ::alarm(60); }
  ~HangGuard() { ::alarm(0); }
};

enum class Kind { named_pipe, socket, dev_null, dev_zero };

void make(Kind kind, const char* name) {
  switch (kind) {
    case Kind::named_pipe:
      ASSERT_EQ(0, ::mkfifo(name, 0644));
      return;
    case Kind::socket: {
      // Binding to a name creates a socket file there, and the file stays after the descriptor is
      // closed. The zeroed address together with the size minus one kept for strncpy leaves
      // sun_path terminated.
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, name, sizeof address.sun_path - 1);
      ASSERT_EQ(0, ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address));
      ::close(fd);
      return;
    }
    case Kind::dev_null:
      fs::create_symlink("/dev/null", name);
      return;
    case Kind::dev_zero:
      fs::create_symlink("/dev/zero", name);
      return;
  }
}

TEST(NotARegularFile, SourceOrTemplateEndsTheRunWith75WithoutWaiting) {
  HangGuard hang_guard;
  struct Place {
    const char* name;
    const char* heading;  // the last heading before the report; null for the source
  };
  const Place places[] = {
      {"prog.rvn", nullptr},
      {"ROM_form.coe", "PASS 7 - Writing coefficient file 'prog.coe'."},
      {"ROM_form.vhd", "PASS 8 - Writing VHDL memory definition file 'prog.vhd'."},
  };
  for (Kind kind : {Kind::named_pipe, Kind::socket, Kind::dev_null, Kind::dev_zero}) {
    for (const Place& place : places) {
      SCOPED_TRACE(::testing::Message() << place.name << " of kind " << static_cast<int>(kind));
      ScratchDir scratch;
      lay_out_example();
      // A stale pass file shows whether the clean-up ran: for a refused source it must still be
      // there, with its bytes unchanged.
      write_file("pass1.dat", "left by an earlier run\r\n");
      // The name must be free first, because mkfifo, bind and create_symlink all fail on an
      // existing entry.
      fs::remove(place.name);
      make(kind, place.name);

      const testing::Transcript transcript = testing::run_rovan("prog");

      EXPECT_EQ(kExitFailure, transcript.status);
      if (place.heading == nullptr) {
        EXPECT_EQ(testing::banner() + unexpected_failure(75), transcript.console);
        EXPECT_EQ("left by an earlier run\r\n", read_file("pass1.dat"));
      } else {
        // The report must follow directly after the last heading and its blank line, so nothing of
        // the refused template's pass was printed.
        EXPECT_TRUE(ends_with(transcript.console,
                              "\n" + std::string(place.heading) + "\n\n" + unexpected_failure(75)))
            << transcript.console;
      }
    }
  }
}

/// A console with room for so many bytes; then it refuses with ENOSPC, and counts every call
/// that still reaches it.
class RefusingConsole : public std::streambuf {
 public:
  explicit RefusingConsole(std::size_t room) : room_(room) {}

  const std::string& taken() const { return taken_; }
  int calls_after_refusal() const { return calls_after_refusal_; }

 protected:
  // The stream has no put area, so single characters arrive here. Routing them through xsputn
  // keeps the room and the refusal in one place. An eof argument is a flush request and succeeds.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof()))
      return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (refused_) {
      ++calls_after_refusal_;
      return 0;
    }
    // taken_ never grows past room_, so the subtraction cannot wrap. With room 10, 8 bytes taken
    // and 5 offered, it takes 2, refuses, and returns the short count 2.
    const auto taken = std::min(static_cast<std::size_t>(count), room_ - taken_.size());
    taken_.append(text, taken);
    if (taken < static_cast<std::size_t>(count)) {
      refused_ = true;
      // Setting ENOSPC is what lets the run's error line read "No space left on device".
      errno = ENOSPC;
    }
    return static_cast<std::streamsize>(taken);
  }
  // A flush after the refusal is also a call that reaches the console, so it is counted and fails.
  int sync() override {
    if (!refused_)
      return 0;
    ++calls_after_refusal_;
    return -1;
  }

 private:
  std::size_t room_;
  std::string taken_;
  bool refused_ = false;
  int calls_after_refusal_ = 0;
};

/// Standard error of this process goes to a file while the object lives.
class StandardErrorCapture {
 public:
  // Saves the original standard error with dup before dup2 points descriptor 2 at stderr.txt.
  StandardErrorCapture()
      : saved_(::dup(STDERR_FILENO)),
        file_(::open("stderr.txt", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
    ::dup2(file_, STDERR_FILENO);
  }
  ~StandardErrorCapture() { restore(); }
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

  // Restores standard error before reading the file, so that every line the run wrote has reached
  // stderr.txt.
  std::string text() {
    restore();
    return read_file("stderr.txt");
  }

 private:
  void restore() {
    // The check makes restore run only once: the destructor after text() neither calls dup2 again
    // nor closes any descriptor a second time.
    if (saved_ < 0)
      return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    ::close(file_);
    saved_ = -1;
  }

  int saved_;
  int file_;
};

TEST(RefusingConsole, EndsTheRunAndIsNeverWrittenAgain) {
  std::string whole;
  {
    ScratchDir scratch;
    lay_out_example();
    whole = testing::run_rovan("prog").console;
  }
  // In the banner, in the echo of pass 1, and in the closing lines of an otherwise whole run.
  for (std::size_t room : {std::size_t{10}, std::size_t{300}, whole.size() - 3}) {
    SCOPED_TRACE(room);
    ScratchDir scratch;
    lay_out_example();
    RefusingConsole buffer(room);
    std::ostream console(&buffer);
    StandardErrorCapture error;

    const int status = run_assembler("prog", console);

    EXPECT_EQ(kExitFailure, status);
    EXPECT_EQ("rovan: standard output: No space left on device\n", error.text());
    EXPECT_EQ(whole.substr(0, room), buffer.taken());
    EXPECT_EQ(0, buffer.calls_after_refusal());
  }
}

TEST(RefusingConsole, AStreamThatFailedBeforeTheRunIsNotTouched) {
  ScratchDir scratch;
  lay_out_example();
  RefusingConsole buffer(0);
  std::ostream console(&buffer);
  // The stream already has badbit set before the run, so the run must report an input/output error
  // rather than a refusal of its own.
  console.setstate(std::ios_base::badbit);
  StandardErrorCapture error;

  EXPECT_EQ(kExitFailure, run_assembler("prog", console));
  EXPECT_EQ("rovan: standard output: Input/output error\n", error.text());
  EXPECT_EQ("", buffer.taken());
  EXPECT_EQ(0, buffer.calls_after_refusal());
}

}  // namespace
}  // namespace rovan
