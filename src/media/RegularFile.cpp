#include "media/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace media {

namespace {

const char* WhatItIs(mode_t mode) {
  if (S_ISFIFO(mode)) return "eine benannte Pipe (FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "ein Gerät";
  if (S_ISDIR(mode)) return "ein Ordner";
  if (S_ISSOCK(mode)) return "ein Socket";
  return "keine Datei";
}

}  // namespace

int OpenRegularFile(const std::string& path, std::string* notAFile) {
  notAFile->clear();
  // Non-blocking, so that opening a pipe without a writer or a device
  // returns at once; no controlling terminal from a terminal device.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // A folder cannot be opened for reading on every file system: named all
    // the same.
    struct stat st {};
    if (errno != ENOENT && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) *notAFile = WhatItIs(st.st_mode);
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    *notAFile = WhatItIs(st.st_mode);
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  // A regular file reads the same either way; reads wait as usual from here.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

namespace {
std::atomic<ReadWait> gWait{nullptr};
std::atomic<std::thread::id> gWaitThread;
}  // namespace

void SetReadWait(ReadWait wait) {
  gWaitThread = std::this_thread::get_id();
  gWait = wait;
}

bool AwaitRead(const ReadUntil& readUntil) {
  const auto until = std::chrono::steady_clock::now() + kReadBound;
  const ReadWait wait = gWait;
  if (wait && std::this_thread::get_id() == gWaitThread.load()) {
    wait(readUntil, until);
    return readUntil(std::chrono::steady_clock::now());
  }
  return readUntil(until);
}

}  // namespace media
