#include "platform/clock.hpp"

#include <time.h>
#include <unistd.h>

#include <thread>

namespace platform {

EpochNanos unix_time_nanos() noexcept {
  timespec now{};
  // CLOCK_REALTIME cannot fail with a valid clock id and a valid pointer.
  ::clock_gettime(CLOCK_REALTIME, &now);
  return nanos_since_epoch(now.tv_sec, now.tv_nsec);
}

std::uint32_t process_id() noexcept { return static_cast<std::uint32_t>(::getpid()); }

void sleep_for(std::chrono::milliseconds duration) noexcept { std::this_thread::sleep_for(duration); }

}  // namespace platform
