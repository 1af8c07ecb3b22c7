// windows.h first: the other Windows headers build on it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/platform.h"

namespace rovan::platform {
namespace {

/// Each Windows error as the Linux error it stands for, so that a run on Windows ends with the
/// failure number and the message a run on Linux gives for the same situation. Errors not here
/// are EIO, which every layer above treats as a failure of the file at hand.
struct ErrorPair {
  DWORD windows;
  int linux_error;
};
constexpr ErrorPair kErrors[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},  // or ENOTDIR: see error_of
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_BAD_PATHNAME, ENOENT},
    {ERROR_INVALID_NAME, ENOENT},  // `a?b`, `a:b`: Linux would find no file of that name either
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EBUSY},  // another program holds the file
    {ERROR_LOCK_VIOLATION, EBUSY},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_DISK_FULL, ENOSPC},
    {1295, ENOSPC},  // ERROR_DISK_QUOTA_EXCEEDED, which these headers lack
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},  // the reading end of the pipe is closed
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
    {ERROR_INVALID_PARAMETER, EINVAL},
};

/// The texts glibc gives the errors above, so messages read the same on both systems.
struct ErrorText {
  int error;
  const char* text;
};
constexpr ErrorText kTexts[] = {
    {ENOENT, "No such file or directory"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {ENAMETOOLONG, "File name too long"},
    {EACCES, "Permission denied"},
    {EPERM, "Operation not permitted"},
    {EBUSY, "Device or resource busy"},
    {EROFS, "Read-only file system"},
    {ENOSPC, "No space left on device"},
    {EMFILE, "Too many open files"},
    {ENFILE, "Too many open files in system"},
    {ENOMEM, "Cannot allocate memory"},
    {EEXIST, "File exists"},
    {EPIPE, "Broken pipe"},
    {EBADF, "Bad file descriptor"},
    {ENOTEMPTY, "Directory not empty"},
    {ELOOP, "Too many levels of symbolic links"},
    {EINVAL, "Invalid argument"},
    {EIO, "Input/output error"},
};

std::wstring widened(const std::string& text) {
  if (text.empty())
    return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string narrowed(const wchar_t* wide) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1)
    return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.pop_back();  // the terminating zero
  return text;
}

/// True when some folder part of `path` names something that is not a folder: Linux then says
/// ENOTDIR where Windows only says the path was not found.
bool runs_through_a_file(const std::wstring& path) {
  for (std::size_t end = path.find_last_of(L"/\\"); end != std::wstring::npos && end > 0;
       end = path.find_last_of(L"/\\", end - 1)) {
    const DWORD attributes = ::GetFileAttributesW(path.substr(0, end).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
      return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }
  return false;
}

/// True when a part of `path` is longer than the 255 characters a file system allows a name.
bool has_too_long_a_name(const std::wstring& path) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find_first_of(L"/\\", start);
    if ((end == std::wstring::npos ? path.size() : end) - start > 255)
      return true;
    if (end == std::wstring::npos)
      return false;
    start = end + 1;
  }
}

/// Sets errno to the Linux counterpart of the thread's last Windows error.
void set_errno(const std::wstring* path = nullptr) {
  const DWORD error = ::GetLastError();
  int result = EIO;
  for (const ErrorPair& pair : kErrors) {
    if (pair.windows == error) {
      result = pair.linux_error;
      break;
    }
  }
  // Windows names these after what it looked for; Linux after the first reason it met.
  if (path != nullptr && (result == ENOENT || error == ERROR_FILENAME_EXCED_RANGE)) {
    if (has_too_long_a_name(*path))
      result = ENAMETOOLONG;
    else if (error == ERROR_PATH_NOT_FOUND && runs_through_a_file(*path))
      result = ENOTDIR;
  }
  errno = result;
}

HANDLE native(FileHandle file) {
  return reinterpret_cast<HANDLE>(file);
}

FileHandle ours(HANDLE handle) {
  return reinterpret_cast<FileHandle>(handle);
}

/// A pointer, a fixed size: a write or read larger than DWORD holds is done in parts.
DWORD part(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
}

void (*interrupt_clean_up)() noexcept = nullptr;

/// Held while a file and its entry among the files being written come and go together; the
/// console handler, a thread of its own, takes it before it cleans up and never gives it back.
SRWLOCK holding = SRWLOCK_INIT;
int holding_depth = 0;

/// Exit status of a process that Ctrl-C ended, as Windows gives it without a handler.
constexpr UINT kInterruptedStatus = 0xC000013A;

[[noreturn]] void end_on_interrupt() {
  ::AcquireSRWLockExclusive(&holding);
  if (interrupt_clean_up != nullptr)
    interrupt_clean_up();
  // Files removed while open are gone once the process has closed them, which ending does.
  ::TerminateProcess(::GetCurrentProcess(), kInterruptedStatus);
  ::ExitProcess(kInterruptedStatus);
}

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      end_on_interrupt();
    default:
      return FALSE;
  }
}

/// Opens what exists at `path`, with errno set when it cannot.
HANDLE open_existing(const std::string& path, DWORD access, DWORD sharing, DWORD flags) {
  const std::wstring wide = widened(path);
  const HANDLE file =
      ::CreateFileW(wide.c_str(), access, sharing, nullptr, OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    set_errno(&wide);
  return file;
}

/// A standard handle of the process, or nullptr where it has none.
HANDLE standard_handle(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

/// The read-only attribute of a regular file, which Windows heeds where Linux does not: a file is
/// removed or replaced by whoever may write its folder, whatever its own mode says. `lifted`
/// takes the attribute off (false when the file had none, or it stayed); `restore` puts it back
/// on what then holds the name, if anything does. The last error is kept across both.
class ReadOnly {
 public:
  explicit ReadOnly(const std::wstring& path) : path_(path) {
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    held_ = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    ::SetLastError(error);
  }

  bool lifted() const {
    if (!held_)
      return false;
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(path_.c_str());
    const bool done = attributes != INVALID_FILE_ATTRIBUTES &&
                      ::SetFileAttributesW(path_.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    ::SetLastError(error);
    return done;
  }

  void restore() const {
    if (!held_)
      return;
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(path_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      ::SetFileAttributesW(path_.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
    ::SetLastError(error);
  }

 private:
  const std::wstring& path_;
  bool held_ = false;
};

std::wstring mutex_name(std::uint64_t volume, std::uint64_t index) {
  wchar_t name[64];
  std::swprintf(name, sizeof name / sizeof name[0], L"rovan-folder-%016llx-%016llx",
                static_cast<unsigned long long>(volume), static_cast<unsigned long long>(index));
  return name;
}

}  // namespace

const int kQuotaExceeded = ENOSPC;

bool facts_of(FileHandle file, FileFacts& facts) {
  facts = {};
  // A device or a pipe has no index: its kind is all there is to know.
  if (::GetFileType(native(file)) != FILE_TYPE_DISK)
    return true;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(native(file), &information)) {
    set_errno();
    return false;
  }
  facts.kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::folder
                                                                              : FileKind::regular;
  facts.volume = information.dwVolumeSerialNumber;
  facts.index = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  facts.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
  return true;
}

bool facts_of(const std::string& path, FileFacts& facts) {
  const HANDLE file =
      open_existing(path, FILE_READ_ATTRIBUTES, kShareAll, FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  const bool known = facts_of(ours(file), facts);
  ::CloseHandle(file);
  return known;
}

FileHandle open_for_reading(const std::string& path, FileFacts& facts) {
  // Backup semantics let a folder be opened, so it is refused as a folder, not as access denied.
  const HANDLE file = open_existing(path, GENERIC_READ, kShareAll, FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE)
    return kNoFile;
  if (!facts_of(ours(file), facts))
    facts = {};
  return ours(file);
}

int regular_file_mode(const std::string&) {
  return -1;
}

void give_mode(FileHandle, int) {}

FileHandle open_for_writing(const std::string& path) {
  const HANDLE file =
      open_existing(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_ATTRIBUTE_NORMAL);
  return file == INVALID_HANDLE_VALUE ? kNoFile : ours(file);
}

std::uint64_t process_id() {
  return ::GetCurrentProcessId();
}

FileHandle create_new_file(const std::string& path) {
  const std::wstring wide = widened(path);
  // CREATE_NEW fails on anything at the name, a link included, without following it.
  const HANDLE file =
      ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    set_errno(&wide);
    return kNoFile;
  }
  // A device name (`NUL`, `CON`, `prn.vhd` on older systems) opens the device: never a file
  // of the run.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    errno = EEXIST;
    return kNoFile;
  }
  return ours(file);
}

long long read_file(FileHandle file, char* bytes, std::size_t size) {
  DWORD count = 0;
  if (::ReadFile(native(file), bytes, part(size), &count, nullptr))
    return count;
  if (::GetLastError() == ERROR_BROKEN_PIPE)
    return 0;
  set_errno();
  return -1;
}

long long write_file(FileHandle file, const char* bytes, std::size_t size) {
  DWORD count = 0;
  if (::WriteFile(native(file), bytes, part(size), &count, nullptr))
    return count;
  set_errno();
  return -1;
}

int close_file(FileHandle file) {
  if (::CloseHandle(native(file)))
    return 0;
  set_errno();
  return -1;
}

bool remove_file(const char* path) {
  const std::wstring wide = widened(path);
  if (::DeleteFileW(wide.c_str()))
    return true;
  // Linux removes a read-only file from a folder that may be written, and so do we: a read-only
  // output left by an earlier run is no reason to stop.
  const ReadOnly read_only(wide);
  if (::GetLastError() == ERROR_ACCESS_DENIED && read_only.lifted() && ::DeleteFileW(wide.c_str()))
    return true;
  set_errno(&wide);
  read_only.restore();
  return false;
}

bool replace_file(const std::string& from, const std::string& to) {
  const std::wstring target = widened(to);
  // Windows will not put a file in the place of a read-only one, where Linux does. As on Linux,
  // where the tools give the new file the old one's mode, the new file is read-only in its turn.
  const ReadOnly read_only(target);
  read_only.lifted();
  if (::MoveFileExW(widened(from).c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    read_only.restore();
    return true;
  }
  set_errno(&target);
  read_only.restore();
  return false;
}

bool is_folder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(widened(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string error_text(int error) {
  for (const ErrorText& entry : kTexts) {
    if (entry.error == error)
      return entry.text;
  }
  return "Unknown error " + std::to_string(error);
}

Arguments::Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) {
    words_.assign(argv, argv + argc);
  } else {
    for (int i = 0; i < count; ++i)
      words_.push_back(narrowed(wide[i]));
    ::LocalFree(wide);
  }
  for (std::string& word : words_) {
    for (char& c : word) {
      if (c == '\\')
        c = '/';
    }
    pointers_.push_back(word.data());
  }
  pointers_.push_back(nullptr);
}

void prepare_standard_streams() {
  // The C library's streams would turn every line feed into CR LF.
  ::_setmode(_fileno(stdin), _O_BINARY);
  ::_setmode(_fileno(stdout), _O_BINARY);
  ::_setmode(_fileno(stderr), _O_BINARY);
}

void on_interrupt(void (*clean_up)() noexcept) {
  interrupt_clean_up = clean_up;
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

void interrupt_now() {
  end_on_interrupt();
}

InterruptsHeldOff::InterruptsHeldOff() {
  if (holding_depth++ == 0)
    ::AcquireSRWLockExclusive(&holding);
}

InterruptsHeldOff::~InterruptsHeldOff() {
  if (--holding_depth == 0)
    ::ReleaseSRWLockExclusive(&holding);
}

bool standard_output_takes_escapes() {
  const HANDLE output = standard_handle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (output == nullptr || !::GetConsoleMode(output, &mode))
    return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         ::SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

bool is_terminal(Standard stream) {
  const HANDLE handle =
      standard_handle(stream == Standard::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  return handle != nullptr && ::GetConsoleMode(handle, &mode);
}

long long write_standard(Standard stream, const char* bytes, std::size_t size) {
  const HANDLE handle =
      standard_handle(stream == Standard::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr) {
    errno = EBADF;
    return -1;
  }
  return write_file(ours(handle), bytes, size);
}

long long read_standard_input(char* bytes, std::size_t size) {
  const HANDLE input = standard_handle(STD_INPUT_HANDLE);
  return input == nullptr ? 0 : read_file(ours(input), bytes, size);
}

// Windows has no SIGPIPE: a write to a pipe without a reader fails already.
void let_writes_to_a_closed_pipe_fail() {}

// Windows locks byte ranges of files, not folders, and a lock file would be one more file in the
// user's folder. A named mutex lives in the kernel, is given up when its process ends however it
// ends (an abandoned mutex passes to the next waiter), and Wine keeps it in its server for every
// process of the prefix. Its name is the folder's identity, the volume serial number and the file
// index, so every name of the folder ("." or "work/..") meets the same mutex.
Folder::Folder(const std::string& path) {
  const HANDLE folder =
      open_existing(path, FILE_READ_ATTRIBUTES, kShareAll, FILE_FLAG_BACKUP_SEMANTICS);
  if (folder == INVALID_HANDLE_VALUE)
    return;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(folder, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::CloseHandle(folder);
    return;
  }
  handle_ = ours(folder);
  found_ = true;
  volume_ = information.dwVolumeSerialNumber;
  index_ = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
}

Folder::~Folder() {
  close();
}

Folder::Lock Folder::try_lock() {
  const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, mutex_name(volume_, index_).c_str());
  if (mutex == nullptr) {
    set_errno();
    why_not_ = error_text(errno);
    return Lock::impossible;
  }
  lock_ = ours(mutex);
  return ::WaitForSingleObject(mutex, 0) == WAIT_TIMEOUT ? Lock::busy : Lock::taken;
}

bool Folder::lock() {
  // An abandoned mutex, whose owner ended without giving it up, is taken all the same.
  if (::WaitForSingleObject(native(lock_), INFINITE) != WAIT_FAILED)
    return true;
  set_errno();
  why_not_ = error_text(errno);
  return false;
}

void Folder::close() {
  if (lock_ != kNoFile) {
    ::ReleaseMutex(native(lock_));
    ::CloseHandle(native(lock_));
  }
  if (handle_ != kNoFile)
    ::CloseHandle(native(handle_));
  lock_ = kNoFile;
  handle_ = kNoFile;
  found_ = false;
}

}  // namespace rovan::platform
