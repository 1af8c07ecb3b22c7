// The operating system's side of the test support on Windows: scratch folders, the way back, and
// running a program with its two streams caught.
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
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
    return argument;
  std::wstring text = L"\"";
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
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
}

}  // namespace

TempFolder::TempFolder() {
  std::random_device seed;
  std::mt19937_64 random(seed());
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
  fs::current_path(previous_path_, error);
  if (error)
    std::abort();
}

ProcessOutcome run_program(const std::string& program, const std::vector<std::string>& arguments,
                           const char* out_path) {
  const TempFolder streams;
  const fs::path out_file = out_path != nullptr ? fs::path(out_path) : streams.path() / "out";
  HANDLE out = stream_file(out_file);
  HANDLE err = stream_file(streams.path() / "err");
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE no_input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, OPEN_EXISTING, 0, nullptr);
  std::wstring command_line = quoted(fs::path(program).wstring());
  for (const std::string& argument : arguments)
    command_line +=
        L" " + quoted(fs::path(std::u8string(argument.begin(), argument.end())).wstring());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = no_input;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  int status = -1;
  if (::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    status = static_cast<int>(code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  ::CloseHandle(no_input);
  ::CloseHandle(out);
  ::CloseHandle(err);
  ProcessOutcome outcome{out_path != nullptr ? "" : read_file(out_file),
                         read_file(streams.path() / "err"), status};
  return outcome;
}

}  // namespace rovan::testing
