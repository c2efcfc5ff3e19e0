// No message lost: a message leaves the queue only once it was written in
// full. One whose consumer died mid-delivery, or could not write it, comes out
// whole from the next listener or hook check.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tool_home.hpp"

namespace {

using namespace std::chrono_literals;
using parley_test::eventually;
using parley_test::payload_for;
using parley_test::RunResult;
using parley_test::ToolHome;

// Far more than a pipe holds, so a listener whose output nobody reads is
// stuck in the middle of writing it.
std::string big_body() {
  std::string body = "start-";
  for (int i = 0; body.size() < 200'000; ++i) body += std::to_string(i) + ",";
  return body + "-end";
}

bool claimed_and_nothing_pending(const ToolHome& home, const std::string& session) {
  return home.entries(session, "claimed").size() == 1 && home.pending_count(session) == 0;
}

bool queue_empty(const ToolHome& home, const std::string& session) {
  return home.entries(session, "claimed").empty() && home.pending_count(session) == 0;
}

// The standard output of a fresh listener on the session, read while it runs,
// from its start until it is stopped once the queue is empty.
std::string next_listener_output(const ToolHome& home, const std::string& session) {
  auto listener = home.start_listener(session, 10ms);
  std::string out;
  std::jthread reader([&] {
    auto collected = listener.child.collect_outputs();
    if (collected) out = std::move(collected->stdout_bytes);
  });
  const bool emptied = eventually([&] { return queue_empty(home, session); }, 10s);
  const RunResult stopped = home.run({"stop", session});
  reader.join();
  EXPECT_TRUE(emptied);
  EXPECT_EQ(stopped.exit_code, 0) << stopped.err;
  return out;
}

enum class Next { Listener, HookCheck };

TEST(ParleyDelivery, AMessageWhoseListenerWasKilledMidDeliveryComesOutWholeFromTheNextConsumer) {
  const std::string body = big_body();
  for (const Next next : {Next::Listener, Next::HookCheck}) {
    SCOPED_TRACE(next == Next::Listener ? "next: a listener" : "next: a hook check");
    ToolHome home;
    auto killed = home.start_listener("crash", 10ms);
    const std::string id = home.session_id("crash");
    home.send("crash", body);
    ASSERT_TRUE(eventually([&] { return claimed_and_nothing_pending(home, "crash"); }, 5s));
    ASSERT_TRUE(killed.child.kill());
    ASSERT_TRUE(killed.child.wait());

    const std::string out =
        next == Next::Listener ? next_listener_output(home, "crash") : home.hook_check(payload_for(id));
    EXPECT_EQ(out.size(), body.size() + 1);
    EXPECT_TRUE(out == body + "\n") << "the body came out changed";
    EXPECT_TRUE(queue_empty(home, "crash"));
  }
}

// What a write to a pipe whose reader has gone fails with, in the system's
// own words, which differ between Windows and Wine.
std::string broken_pipe() {
#if defined(_WIN32)
  return platform::Error::from_win32(232 /* ERROR_NO_DATA */).description();
#else
  return "Broken pipe (os error 32, kind BrokenPipe)";
#endif
}

// Ways to start a hook check whose standard output takes nothing.
struct Unwritable {
  const char* what;
  std::function<RunResult(const ToolHome& home, const std::string& payload)> run;
  std::string error;  // the system's, as parley reports it
};

RunResult through_shell(const ToolHome& home, const std::string& redirect, const std::string& payload) {
  return ToolHome::run_command(home.shell("exec \"$0\" hook-check " + redirect, {}), payload);
}

RunResult with_stdout_closed_by_reader(const ToolHome& home, const std::string& payload) {
  auto child = parley_test::spawn(home.command({"hook-check"})
                                      .stdin_mode(platform::StreamMode::Piped)
                                      .stdout_mode(platform::StreamMode::Piped)
                                      .stderr_mode(platform::StreamMode::Piped));
  if (!child) throw std::runtime_error(child.error().description());
  { auto reader_gone = child->take_stdout(); }
  auto in = child->take_stdin();
  if (!in || !platform::write_all(*in, payload)) throw std::runtime_error("writing the payload failed");
  in.reset();
  auto outputs = child->collect_outputs();
  auto status = child->wait();
  if (!outputs || !status) throw std::runtime_error("collecting the hook check failed");
  return RunResult{platform::exit_code(*status), "", std::move(outputs->stderr_bytes)};
}

const std::vector<Unwritable> kUnwritable = {
    {"closed", [](const ToolHome& home, const std::string& payload) { return through_shell(home, ">&-", payload); },
     "Bad file descriptor (os error 9, kind Other)"},
    {"full",
     [](const ToolHome& home, const std::string& payload) { return through_shell(home, ">/dev/full", payload); },
     "No space left on device (os error 28, kind Other)"},
    {"broken_pipe", with_stdout_closed_by_reader, broken_pipe()},
};

void PrintTo(const Unwritable& row, std::ostream* out) { *out << row.what; }

class ParleyUnwritable : public testing::TestWithParam<Unwritable> {};

TEST_P(ParleyUnwritable, AHookCheckThatCannotWriteGivesTheMessageBackAndTheNextOneDeliversIt) {
  const Unwritable& output = GetParam();
  ToolHome home;
  const std::string id = home.make_session("mute");
  home.send("mute", "kept");

  const RunResult failed = output.run(home, payload_for(id));
  EXPECT_EQ(failed.exit_code, 0);
  EXPECT_EQ(failed.err, "parley: error: the message stays queued: writing to standard output: " + output.error + "\n");
  EXPECT_EQ(home.pending_count("mute"), 1U);
  EXPECT_EQ(home.entries("mute", "claimed"), std::vector<std::string>());

  EXPECT_EQ(home.hook_check(payload_for(id)), "kept\n");
  EXPECT_TRUE(queue_empty(home, "mute"));
}

INSTANTIATE_TEST_SUITE_P(HookCheckOutput, ParleyUnwritable, testing::ValuesIn(kUnwritable),
                         [](const testing::TestParamInfo<Unwritable>& row) { return std::string(row.param.what); });

TEST(ParleyDelivery, AListenerThatCannotWriteGivesTheMessageBackAndExitsOneWithOneLine) {
  ToolHome home;
  auto listener = home.start_listener("mute", 10ms);
  const std::string id = home.session_id("mute");
  { auto reader_gone = listener.child.take_stdout(); }
  home.send("mute", "kept");

  const bool exited = eventually(
      [&] {
        auto status = listener.child.try_wait();
        return status && status->has_value();
      },
      5s);
  ASSERT_TRUE(exited) << "the listener went on without its output";
  auto outputs = listener.child.collect_outputs();
  auto status = listener.child.wait();
  ASSERT_TRUE(outputs && status);
  EXPECT_EQ(platform::exit_code(*status), 1);
  EXPECT_EQ(outputs->stderr_bytes,
            "parley: error: the message stays queued: writing to standard output: " + broken_pipe() + "\n");
  EXPECT_EQ(home.pending_count("mute"), 1U);

  EXPECT_EQ(home.hook_check(payload_for(id)), "kept\n");
  EXPECT_TRUE(queue_empty(home, "mute"));
}

}  // namespace
