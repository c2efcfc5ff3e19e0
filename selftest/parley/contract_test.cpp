// What the probe relies on of parley: info.json in time, exactly-once
// delivery through either path, and a stop that waits for the listener.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tool_home.hpp"

namespace {

using namespace std::chrono_literals;
using parley_test::eventually;
using parley_test::payload_for;
using parley_test::ToolHome;

bool is_128_bit_hex(const std::string& id) {
  return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool has_exited(parley_test::Listener& listener) {
  auto status = listener.child.try_wait();
  return status && status->has_value();
}

TEST(ParleyContract, ListenerWithSetupWritesInfoJsonWellWithin500ms) {
  ToolHome home;
  auto first = home.start_listener("first", 10ms);
  auto second = home.start_listener("second", 10ms);
  const std::string first_id = home.session_id("first", 500ms);
  const std::string second_id = home.session_id("second", 500ms);

  EXPECT_TRUE(is_128_bit_hex(first_id)) << first_id;
  EXPECT_TRUE(is_128_bit_hex(second_id)) << second_id;
  EXPECT_NE(first_id, second_id);
  EXPECT_EQ(home.stop(first).exit_code, 0);
  EXPECT_EQ(home.stop(second).exit_code, 0);
}

TEST(ParleyContract, StateFallsBackToHomeDotKivWithoutKivHome) {
  ToolHome home;
  auto listener = home.start_listener("fallback", 10ms, {{"KIV_HOME", ""}});
  // The home's .kiv is both KIV_HOME and $HOME/.kiv, so the usual paths hold.
  home.session_id("fallback");
  EXPECT_EQ(home.stop(listener).exit_code, 0);
}

TEST(ParleyContract, ListenerPrintsEachBodyOnceOldestFirst) {
  ToolHome home;
  auto listener = home.start_listener("stream", 10ms);
  home.session_id("stream");
  // send drops one trailing "\n" and no more; the helper adds it.
  for (const char* body : {"first", "no newline", "two lines\nhere", ""}) home.send("stream", body);
  ASSERT_TRUE(eventually([&] { return home.pending_count("stream") == 0; }, 5s));

  const auto ended = home.stop(listener);
  EXPECT_EQ(ended.out, "first\nno newline\ntwo lines\nhere\n\n");
  EXPECT_EQ(ended.err, "");
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_TRUE(std::filesystem::is_empty(home.session_dir("stream") / "claimed"));
}

TEST(ParleyContract, HookCheckClaimsBeforeTheListenersPulseAndTheListenerPrintsNothing) {
  ToolHome home;
  const auto started = std::chrono::steady_clock::now();
  // The listener's first claim comes one pulse after its start.
  auto listener = home.start_listener("slow", 1500ms);
  const std::string id = home.session_id("slow");
  home.send("slow", "early bird");
  EXPECT_EQ(home.hook_check(payload_for(id)), "early bird\n");
  EXPECT_EQ(home.hook_check(payload_for(id)), "");

  std::this_thread::sleep_until(started + 2000ms);  // past the listener's first claim
  const auto ended = home.stop(listener);
  EXPECT_EQ(ended.out, "");
  EXPECT_EQ(ended.exit_code, 0);
}

TEST(ParleyContract, HookCheckFindsTheSessionByThePayloadsIdElseTheEnvironments) {
  ToolHome home;
  auto alpha = home.start_listener("alpha", 3'600'000ms);
  auto beta = home.start_listener("beta", 3'600'000ms);
  const std::string alpha_id = home.session_id("alpha");
  const std::string beta_id = home.session_id("beta");
  home.send("alpha", "for alpha");
  home.send("beta", "for beta");

  EXPECT_EQ(home.hook_check(payload_for(beta_id), {{"PARLEY_SESSION_ID", alpha_id}}), "for beta\n");
  EXPECT_EQ(home.hook_check("{}", {{"PARLEY_SESSION_ID", alpha_id}}), "for alpha\n");
  EXPECT_EQ(home.hook_check("", {{"PARLEY_SESSION_ID", alpha_id}}), "");
  // An empty id in the payload is none.
  home.send("alpha", "again for alpha");
  EXPECT_EQ(home.hook_check("{\"session_id\":\"\"}", {{"PARLEY_SESSION_ID", alpha_id}}), "again for alpha\n");

  EXPECT_EQ(home.stop(alpha).out, "");
  EXPECT_EQ(home.stop(beta).out, "");
}

TEST(ParleyContract, StopReturnsOnceTheListenerHasExited) {
  ToolHome home;
  auto listener = home.start_listener("stopped", 10ms);
  home.session_id("stopped");

  const auto stopped = home.run({"stop", "stopped"});
  EXPECT_EQ(stopped.exit_code, 0) << stopped.err;
  // The kernel frees the listener's lock during its exit, a moment before the
  // parent can reap it.
  EXPECT_TRUE(eventually([&] { return has_exited(listener); }, 1s));
  EXPECT_FALSE(std::filesystem::exists(home.session_dir("stopped") / "stop-request"));

  // With no listener left, stop has nothing to wait for; a new listener on the
  // session is not stopped by the earlier request.
  EXPECT_EQ(home.run({"stop", "stopped"}).exit_code, 0);
  auto again = home.start_listener("stopped", 10ms);
  home.send("stopped", "still listening");
  ASSERT_TRUE(eventually([&] { return home.pending_count("stopped") == 0; }, 5s));
  EXPECT_FALSE(has_exited(again));
  EXPECT_EQ(home.stop(again).out, "still listening\n");
}

TEST(ParleyContract, TheSessionsFoldersAreMadeAgainWhenRemovedSoSendAndStopStillReachTheListener) {
  ToolHome home;
  auto listener = home.start_listener("mended", 10ms);
  home.session_id("mended");
  // Windows removes no folder that a process holds open, as the listener
  // holds pending/ and claimed/ during each round: the removal waits for a
  // moment when it lets go.
  const auto remove_folders = [&] {
    for (const char* folder : {"tmp", "pending", "claimed"}) {
      const auto path = home.session_dir("mended") / folder;
      ASSERT_TRUE(eventually(
          [&] {
            std::error_code error;
            std::filesystem::remove_all(path, error);
            return !error;
          },
          5s))
          << path;
    }
  };

  remove_folders();
  home.send("mended", "after the clean-up");
  ASSERT_TRUE(eventually([&] { return home.pending_count("mended") == 0; }, 5s));
  remove_folders();
  const auto ended = home.stop(listener);
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(ended.out, "after the clean-up\n");
  EXPECT_EQ(ended.err, "");
}

TEST(ParleyContract, StopGivesUpAfterItsBoundedWaitAndTheRequestStands) {
  ToolHome home;
  auto listener = home.start_listener("frozen", 10ms);
  home.session_id("frozen");
  ASSERT_TRUE(parley_test::freeze(listener.child));

  const auto stopped = home.run({"stop", "frozen"});
  EXPECT_EQ(stopped.exit_code, 1);
  EXPECT_EQ(stopped.err, "parley: error: the listener of session 'frozen' did not exit within 5 s (kind Other)\n");

  ASSERT_TRUE(parley_test::thaw(listener.child));
  EXPECT_TRUE(eventually([&] { return has_exited(listener); }, 5s));
}

TEST(ParleyContract, SecondListenerOnARunningSessionIsRefused) {
  ToolHome home;
  auto listener = home.start_listener("taken", 10ms);
  const std::string id = home.session_id("taken");

  const auto second = home.run({"poll", "taken", "listen", "--setup"});
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_EQ(second.err, "parley: error: a listener is already running for session 'taken' (kind AlreadyExists)\n");
  EXPECT_EQ(home.session_id("taken"), id);  // the running session keeps its id
  EXPECT_EQ(home.stop(listener).exit_code, 0);
}

}  // namespace
