/*
 * Keeps the process-wide set of folders a termination teardown deletes; a RemovedOnTermination
 * object enters its folder on construction and withdraws it on destruction.
 */
#include <utility>

#include "platform/termination.hpp"
#include "teardown_registry.hpp"

namespace platform {

namespace detail {

RegisteredFolders& registered_folders() {
  static RegisteredFolders* const registered = new RegisteredFolders;
  return *registered;
}

std::mutex& teardown_decided() {
  static std::mutex* const decided = new std::mutex;
  return *decided;
}

// Returns with the mutex still locked, so a later teardown blocks at its first step while the exit
// proceeds.
void hold_off_teardown() { teardown_decided().lock(); }

}  // namespace detail

RemovedOnTermination::RemovedOnTermination(std::filesystem::path folder) : folder_(folder.native()) {
  auto& held = detail::registered_folders();
  std::lock_guard guard(held.lock);
  held.paths.insert(*folder_);
}

RemovedOnTermination::RemovedOnTermination(RemovedOnTermination&& other) noexcept
    : folder_(std::exchange(other.folder_, std::nullopt)) {}

RemovedOnTermination::~RemovedOnTermination() {
  if (!folder_) return;
  auto& held = detail::registered_folders();
  std::lock_guard guard(held.lock);
  // Erasing through the iterator removes one entry; erasing by value would also drop equal paths
  // registered by other objects.
  held.paths.erase(held.paths.find(*folder_));
}

}  // namespace platform
