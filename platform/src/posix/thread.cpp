#include "platform/thread.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace platform {

std::uint64_t current_thread_id() noexcept { return static_cast<std::uint64_t>(::syscall(SYS_gettid)); }

void set_current_thread_name(std::string_view name) noexcept {
  // Linux keeps at most 15 bytes of a thread's name; cut at a character boundary.
  constexpr std::size_t kLimit = 15;
  std::size_t length = name.size() < kLimit ? name.size() : kLimit;
  while (length > 0 && length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
    --length;
  }
  char kept[kLimit + 1];
  std::memcpy(kept, name.data(), length);
  kept[length] = '\0';
  ::pthread_setname_np(::pthread_self(), kept);
}

}  // namespace platform
