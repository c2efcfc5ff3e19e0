#pragma once

#include <sys/types.h>

#include <mutex>
#include <unordered_set>

namespace platform::detail {

// Every child process a Child handle holds: started, and not yet reaped, lost
// to a failed wait or released with its handle. Starts, reaps and kills take
// the one lock, so whoever holds it knows that each pid here still names a
// child of ours; the termination teardown takes it for good.
struct HeldChildren {
  std::mutex lock;
  std::unordered_set<pid_t> pids;
};

// Never destroyed, so a teardown during the process's exit still finds it.
HeldChildren& held_children() noexcept;

}  // namespace platform::detail
