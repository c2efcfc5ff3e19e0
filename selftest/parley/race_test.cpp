// Exactly once under load: a fast listener and several hook checks racing
// for the same messages while two senders queue a few hundred of them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tool_home.hpp"

namespace {

using namespace std::chrono_literals;
using parley_test::ToolHome;

constexpr int kSenders = 2;
constexpr int kMessagesPerSender = 150;
constexpr int kHookCheckers = 4;

std::string body_of(int sender, int index) { return "message-" + std::to_string(sender) + "-" + std::to_string(index); }

// Runs a thread's work, failing the test on an exception rather than letting
// it end the program, which would leave the children of the other threads
// running.
template <class Work>
void reporting_failure(const Work& work) {
  try {
    work();
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
  }
}

// Counts each line of `output` into `seen`.
void count_lines(const std::string& output, std::map<std::string, int>& seen) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) ++seen[line];
}

TEST(ParleyRace, EveryBodyComesOutExactlyOnceAcrossListenerAndHookChecks) {
  ToolHome home;
  auto listener = home.start_listener("race", 1ms);
  const std::string payload = parley_test::payload_for(home.session_id("race"));

  std::atomic<bool> sending_done{false};
  std::vector<std::string> hook_outputs(kHookCheckers);
  std::vector<std::jthread> checkers;
  for (int i = 0; i < kHookCheckers; ++i) {
    checkers.emplace_back([&, i] {
      reporting_failure([&] {
        // One more round after the senders finish picks up any stragglers.
        for (bool last = false; !last;) {
          last = sending_done.load();
          hook_outputs[i] += home.hook_check(payload);
        }
      });
    });
  }
  {
    std::vector<std::jthread> sending;
    for (int s = 0; s < kSenders; ++s) {
      sending.emplace_back([&, s] {
        reporting_failure([&] {
          for (int i = 0; i < kMessagesPerSender; ++i) home.send("race", body_of(s, i));
        });
      });
    }
  }
  sending_done = true;
  checkers.clear();  // joins
  ASSERT_TRUE(parley_test::eventually([&] { return home.pending_count("race") == 0; }, 10s));
  const auto ended = home.stop(listener);
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(ended.err, "");

  std::map<std::string, int> seen;
  count_lines(ended.out, seen);
  std::size_t hook_delivered = 0;
  for (const auto& output : hook_outputs) {
    const auto before = seen.size();
    count_lines(output, seen);
    hook_delivered += seen.size() - before;
  }
  for (int s = 0; s < kSenders; ++s) {
    for (int i = 0; i < kMessagesPerSender; ++i) EXPECT_EQ(seen[body_of(s, i)], 1) << body_of(s, i);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kSenders * kMessagesPerSender)) << "unexpected lines";
  std::cout << "delivered by hook checks: " << hook_delivered << " of " << kSenders * kMessagesPerSender << "\n";
}

}  // namespace
