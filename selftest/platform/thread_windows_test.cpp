#include "platform/thread.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

#include "support/windows.hpp"

// Exported by kernel32 since Windows 10 1607; mingw-w64 10 does not declare it.
extern "C" __declspec(dllimport) HRESULT WINAPI GetThreadDescription(HANDLE thread, PWSTR* description);

namespace {

template <class F>
void on_new_thread(F step) {
  std::thread(step).join();
}

// The calling thread's description as UTF-8. Wine answers with a success
// code other than S_OK, so only a failure code counts.
std::string os_thread_name() {
  PWSTR description = nullptr;
  if (!SUCCEEDED(::GetThreadDescription(::GetCurrentThread(), &description))) return "<failed>";
  std::string name = selftest::windows::narrow(description);
  ::LocalFree(description);
  return name;
}

TEST(SetCurrentThreadName, KeepsTheWholeNameAsWindowsDoes) {
  const std::string names[] = {
      "worker",
      "stream_and_hook_check_deliver_exactly_once",
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
  };
  for (const auto& name : names) {
    std::string seen;
    on_new_thread([&] {
      platform::set_current_thread_name(name);
      seen = os_thread_name();
    });
    EXPECT_EQ(seen, name);
  }
}

TEST(CurrentThreadId, IsTheSystemsIdOfTheCallingThread) {
  const std::uint64_t mine = platform::current_thread_id();
  EXPECT_EQ(mine, ::GetCurrentThreadId());
  std::uint64_t other = mine;
  on_new_thread([&] { other = platform::current_thread_id(); });
  EXPECT_NE(other, mine);
}

}  // namespace
