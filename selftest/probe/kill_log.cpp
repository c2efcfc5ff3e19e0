// Linked into a test program in place of the C library's kill(): notes each
// signal the program sends as "pid signal" in the file that KILL_LOG names,
// then sends it. Shows which processes a program signalled, and that it sent
// nothing to a pid it no longer owns.

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern "C" int kill(pid_t pid, int number) noexcept {
  if (const char* path = std::getenv("KILL_LOG")) {
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
      const std::string line = std::to_string(pid) + " " + std::to_string(number) + "\n";
      (void)!::write(fd, line.data(), line.size());
      ::close(fd);
    }
  }
  return static_cast<int>(::syscall(SYS_kill, pid, number));
}
