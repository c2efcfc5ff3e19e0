/*
 * Opens the session's lock file and tries its lock once, without waiting. On success the open File
 * moves into the ListenerLock, because closing it would release the lock.
 */
#include "parley/src/listener_lock.hpp"

#include "parley/src/state_layout.hpp"

namespace parley {

platform::Expected<std::optional<ListenerLock>> ListenerLock::try_take(const Session& session, Missing missing) {
  auto file = session.folder.open_lock_file(kListenerLockFile, missing);
  if (!file) return platform::unexpected(std::move(file).error());
  auto locked = file->try_lock();
  if (!locked) return platform::unexpected(std::move(locked).error());
  if (!*locked) return std::optional<ListenerLock>();
  return std::optional(ListenerLock(std::move(*file)));
}

}  // namespace parley
