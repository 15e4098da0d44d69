#include "import/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularFile(const Char* path, UInt64& size) {
  if (!path) return -1;
  // Without O_NONBLOCK the open of a FIFO waits for a writer; a regular file ignores the flag.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  size = static_cast<UInt64>(info.st_size);
  return fd;
}
