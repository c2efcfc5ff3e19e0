/*
 * Opens the lock file, creating it if needed, and tries for the lock without waiting; a lock held
 * elsewhere comes back as an empty optional, not as an error.
 */
#include "listener_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "error_context.hpp"

namespace parley {

platform::Expected<std::optional<ListenerLock>> ListenerLock::try_take(
    const std::filesystem::path& path) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!fd) return platform::unexpected(errno_in_context("opening " + path.string(), errno));
  for (;;) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return std::optional(ListenerLock(std::move(fd)));
    if (errno == EWOULDBLOCK) return std::optional<ListenerLock>();
    // An interrupting signal only repeats the attempt.
    if (errno != EINTR) return platform::unexpected(errno_in_context("locking " + path.string(), errno));
  }
}

}  // namespace parley
