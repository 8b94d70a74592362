#include "media/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace media
