// The operating system's side of the test support on Windows: scratch folders, the way back, and
// running a program with its two streams caught.
#include "support/win32.h"

#include <windows.h>

#include <cstdlib>
#include <random>
#include <stdexcept>

#include "support/process.h"
#include "support/scratch.h"

namespace rovan::testing {

namespace fs = std::filesystem;

namespace {

/// One argument as the C run-time of the program started will split it back out.
std::wstring quoted(const std::wstring& argument) {
  // An argument that is not empty and holds no space, tab or quote goes through as it is; an empty
  // one still falls through to become "" so that it stays one argument.
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
    return argument;
  std::wstring text = L"\"";
  // Backslashes are only counted until the next character shows what they stand before: before a
  // quote each is doubled and one more escapes the quote, so a\"b becomes "a\\\"b"; before any
  // other character they stay as they were.
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    text.push_back(c);
  }
  text.append(2 * backslashes, L'\\');
  text.push_back(L'"');
  return text;
}

/// An inheritable handle on a new file for one of the child's streams.
HANDLE stream_file(const fs::path& path) {
  // The handle must be inheritable, or the child started with inheritance on would not get it;
  // CREATE_ALWAYS empties a file already at the path.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
}

}  // namespace

TempFolder::TempFolder() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  // Up to 100 random names are tried; create_directory gives false when the name is already taken,
  // and only after the last try does it throw.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() / ("rovan-test-" + std::to_string(random() % 1000000000));
    if (fs::create_directory(candidate)) {
      path_ = fs::absolute(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot make a scratch folder");
}

InFolder::InFolder(const fs::path& folder) {
  std::error_code error;
  // When the current folder cannot be read, entered_ stays false and the folder is not changed, so
  // the destructor has nothing to undo.
  previous_path_ = fs::current_path(error);
  if (error)
    return;
  fs::current_path(folder, error);
  entered_ = !error;
}

InFolder::~InFolder() {
  if (!entered_)
    return;
  // Going on in the wrong folder would let later tests write anywhere.
  std::error_code error;
  // The way back is by the name taken in the constructor.
  fs::current_path(previous_path_, error);
  if (error)
    std::abort();
}

namespace {

/// A started program and the files its two streams go to.
struct Started {
  PROCESS_INFORMATION process{};
  // Stays false when CreateProcessW fails; finish then waits for nothing and reports -1.
  bool running = false;
  fs::path out_file;
  fs::path err_file;
};

/// Starts `program` with `out` as standard output (null: a new file in `streams`).
Started start(const std::string& program, const std::vector<std::string>& arguments,
              const fs::path& streams, HANDLE out) {
  Started started;
  started.out_file = streams / "out";
  started.err_file = streams / "err";
  // A handle passed in stays the caller's to close; only one made here is closed here.
  HANDLE own_out = out == nullptr ? stream_file(started.out_file) : nullptr;
  HANDLE err = stream_file(started.err_file);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // Standard input is the null device, so a child that reads it gets end of file at once instead
  // of waiting.
  HANDLE no_input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, OPEN_EXISTING, 0, nullptr);
  std::wstring command_line = quoted(fs::path(program).wstring());
  for (const std::string& argument : arguments) {
    // Each argument is taken as UTF-8 and turned into wide characters before it is quoted.
    command_line +=
        L" " + quoted(fs::path(std::u8string(argument.begin(), argument.end())).wstring());
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = no_input;
  startup.hStdOutput = out == nullptr ? own_out : out;
  startup.hStdError = err;
  // CreateProcessW may write into the command line, so it gets the string's own writable buffer;
  // TRUE lets the child inherit the three handles.
  started.running = ::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0,
                                     nullptr, nullptr, &startup, &started.process);
  ::CloseHandle(no_input);
  // The parent's copies are closed once the child holds its own, so the child's handles are the
  // only ones left on the stream files.
  if (own_out != nullptr)
    ::CloseHandle(own_out);
  ::CloseHandle(err);
  return started;
}

/// Waits for a started program and collects what it left.
ProcessOutcome finish(Started& started, bool read_out) {
  int status = -1;
  if (started.running) {
    ::WaitForSingleObject(started.process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(started.process.hProcess, &code);
    status = static_cast<int>(code);
    ::CloseHandle(started.process.hThread);
    ::CloseHandle(started.process.hProcess);
  }
  // Standard output is read back only from a file that start made; a file the caller named is left
  // for the caller.
  return {read_out ? read_file(started.out_file) : "", read_file(started.err_file), status};
}

}  // namespace

ProcessOutcome run_program(const std::string& program, const std::vector<std::string>& arguments,
                           const char* out_path) {
  // The stream files live in a folder of their own, removed only after finish has read them.
  const TempFolder streams;
  HANDLE out = out_path != nullptr ? stream_file(out_path) : nullptr;
  Started started = start(program, arguments, streams.path(), out);
  if (out != nullptr)
    ::CloseHandle(out);
  return finish(started, out_path == nullptr);
}

ProcessOutcome run_program_into_closed_pipe(const std::string& program,
                                            const std::vector<std::string>& arguments) {
  const TempFolder streams;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  // The read end is closed at once, so the pipe has no reader and every write by the child fails.
  if (!::CreatePipe(&read_end, &write_end, &inherit, 0))
    return {"", "cannot make a pipe", -1};
  ::CloseHandle(read_end);
  Started started = start(program, arguments, streams.path(), write_end);
  ::CloseHandle(write_end);
  // No output file was made for this run, so none is read.
  return finish(started, false);
}

std::vector<ProcessOutcome> run_programs_together(
    const std::string& program, const std::vector<std::vector<std::string>>& argument_lists) {
  // Each run gets its own folder for its streams; all are started before any is waited for, so
  // they run at once, and the outcomes come in the order of the argument lists.
  std::vector<TempFolder> streams(argument_lists.size());
  std::vector<Started> started;
  for (std::size_t i = 0; i < argument_lists.size(); ++i)
    started.push_back(start(program, argument_lists[i], streams[i].path(), nullptr));
  std::vector<ProcessOutcome> outcomes;
  for (Started& one : started)
    outcomes.push_back(finish(one, true));
  return outcomes;
}

}  // namespace rovan::testing
