// A file that exists, is no folder, and cannot be opened as a file: a Unix
// socket bound at a path (POSIX only).
#pragma once

#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

namespace testing_support {

// The socket's descriptor (close it when done), or -1 when it cannot be
// bound there.
inline int bindSocketFile(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, path.size());
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace testing_support
#endif
