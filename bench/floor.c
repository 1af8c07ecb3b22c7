/* The floor of a typical run, for bench/run: the file work of one assembly and nothing else.
 *
 * The same calls on the same files in the same order as the assembler: a lock on the folder and
 * on its lock file, the source opened and checked, the thirteen deletions, then each pass reading
 * the file before it and writing its own, every opened file checked with fstat. The bytes written are those of
 * a real run of the same source, compiled in from floor_data.h, which bench/bench.py generates;
 * the console text goes to standard output in one piece.
 *
 *   cc -O2 -I<folder of floor_data.h> -o floor bench/floor.c
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

struct Output {
  const char* name;
  const char* bytes;
  size_t size;
};

/* Defines kOutputs (the thirteen files with their bytes), kOutputCount, kConsole, kConsoleSize
 * and the output names kLog, kCoe, kVhd, kFmt, kHex, kDec. */
#include "floor_data.h"

static char buffer[256 * 1024];

static void fail(const char* what, const char* name) {
  fprintf(stderr, "floor: %s %s\n", what, name);
  exit(2);
}

static int open_checked(const char* name, int flags) {
  const int fd = open(name, flags | O_CLOEXEC, 0666);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    fail("cannot open", name);
  return fd;
}

static void read_file(const char* name) {
  const int fd = open_checked(name, O_RDONLY | O_NONBLOCK);
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
  close(fd);
}

static void write_file(const char* name) {
  for (size_t i = 0; i < kOutputCount; ++i) {
    if (strcmp(kOutputs[i].name, name) != 0)
      continue;
    const int fd = open_checked(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (write(fd, kOutputs[i].bytes, kOutputs[i].size) != (ssize_t)kOutputs[i].size)
      fail("cannot write", name);
    if (close(fd) != 0)
      fail("cannot close", name);
    return;
  }
  fail("no bytes for", name);
}

int main(void) {
  const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || flock(folder, LOCK_EX | LOCK_NB) != 0)
    fail("cannot lock", ".");
  /* The folder's lock file, missing here, made for the run's time and checked after locking. */
  struct stat held, named;
  int lock_file = openat(folder, ".rovan.lock", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (lock_file < 0)
    lock_file = openat(folder, ".rovan.lock",
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
  if (lock_file < 0 || fchmod(lock_file, 0666) != 0 || fstat(lock_file, &held) != 0 ||
      flock(lock_file, LOCK_EX | LOCK_NB) != 0 || fstat(lock_file, &held) != 0 ||
      fstatat(folder, ".rovan.lock", &named, AT_SYMLINK_NOFOLLOW) != 0)
    fail("cannot lock", ".rovan.lock");
  const int source = open_checked("prog.rvn", O_RDONLY | O_NONBLOCK);
  const char* const stale[] = {"pass1.dat", "pass2.dat", "pass3.dat",  "pass4.dat", "pass5.dat",
                               "constant.txt", "labels.txt", kLog, kCoe, kFmt, kHex, kDec, kVhd};
  for (size_t i = 0; i < sizeof stale / sizeof stale[0]; ++i)
    unlink(stale[i]);

  while (read(source, buffer, sizeof buffer) > 0) {
  }
  close(source);
  write_file("pass1.dat");
  read_file("pass1.dat");
  write_file("pass2.dat");
  write_file("constant.txt");
  read_file("pass2.dat");
  write_file("pass3.dat");
  write_file("labels.txt");
  read_file("pass3.dat");
  write_file("pass4.dat");
  read_file("pass4.dat");
  write_file("pass5.dat");
  read_file("pass5.dat");
  write_file(kFmt);
  read_file("pass5.dat");
  write_file(kLog);
  read_file("ROM_form.coe");
  write_file(kCoe);
  read_file("ROM_form.vhd");
  write_file(kVhd);
  write_file(kHex);
  write_file(kDec);

  if (write(STDOUT_FILENO, kConsole, kConsoleSize) != (ssize_t)kConsoleSize)
    fail("cannot write", "the console");
  unlinkat(folder, ".rovan.lock", 0);
  close(lock_file);
  close(folder);
  return 0;
}
