#include "platform/thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>

namespace {

// Runs `step` on a thread of its own, so that naming it leaves ours alone.
template <class F>
void on_new_thread(F step) {
  std::thread(step).join();
}

std::string os_thread_name() {
  char name[64] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST(SetCurrentThreadName, KeepsWhatTheSystemHoldsCutAtACharacterBoundary) {
  struct Case {
    std::string name;
    std::string kept;
  };
  const Case cases[] = {
      {"worker", "worker"},
      {"exactly_15_char", "exactly_15_char"},
      {"stream_and_hook_check_deliver_exactly_once", "stream_and_hook"},
      // "é" is two bytes: the 15th byte would split the eighth one.
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
      {"abcdefghijklmn\xE2\x82\xAC", "abcdefghijklmn"},  // a three-byte "€" from byte 15 on
  };
  for (const auto& c : cases) {
    std::string seen;
    on_new_thread([&] {
      platform::set_current_thread_name(c.name);
      seen = os_thread_name();
    });
    EXPECT_EQ(seen, c.kept) << c.name;
  }
}

TEST(CurrentThreadId, IsTheKernelsIdOfTheCallingThread) {
  const std::uint64_t mine = platform::current_thread_id();
  EXPECT_EQ(mine, static_cast<std::uint64_t>(::syscall(SYS_gettid)));
  std::uint64_t other = mine;
  on_new_thread([&] { other = platform::current_thread_id(); });
  EXPECT_NE(other, mine);
}

}  // namespace
