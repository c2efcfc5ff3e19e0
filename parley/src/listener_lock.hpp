#pragma once

#include <filesystem>
#include <optional>

#include "platform/expected.hpp"
#include "platform/fd.hpp"

namespace parley {

// An exclusive flock on the session's lock file. The listener holds one for
// its whole life; the kernel drops it when the process ends, however it ends,
// so whoever takes it next knows no listener runs. Released on destruction.
class ListenerLock {
 public:
  // Empty when someone else holds it.
  static platform::Expected<std::optional<ListenerLock>> try_take(const std::filesystem::path& path);

 private:
  explicit ListenerLock(platform::UniqueFd fd) noexcept : fd_(std::move(fd)) {}

  platform::UniqueFd fd_;
};

}  // namespace parley
