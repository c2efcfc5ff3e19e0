#pragma once

#include <mutex>
#include <unordered_set>

#include "win32.hpp"

namespace platform::detail {

// The process handle of every child that a Child handle holds, from its start
// until the handle is released. Starts, kills and releases take the one lock,
// so whoever holds it knows each handle here is open; the termination
// teardown takes it for good.
struct HeldChildren {
  std::mutex lock;
  std::unordered_set<HANDLE> processes;
};

// Never destroyed, so a teardown during the process's exit still finds it.
HeldChildren& held_children() noexcept;

}  // namespace platform::detail
