// Drives a probe built against the scripted parley through every way the
// scenario can end, and checks what each leaves: the exit status, the report,
// no temporary home and no parley process.

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.hpp"
#include "platform/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

// One row of the table. Trailing fields may be left out: the lists are then empty and the time
// limits run from zero to one hour.
struct Case {
  const char* name;          // SCRIPTED_PARLEY_CASE
  int status;                // the probe's exit status
  std::vector<std::string> report;  // fragments of stdout, each must appear
  std::vector<std::string> runs;    // fragments of the scripted runs' log
  std::vector<std::string> absent_runs;  // commands that must not have run
  std::chrono::milliseconds at_least{0};  // the waits the run must have gone through
  std::chrono::milliseconds at_most{std::chrono::hours(1)};  // ended before a wait ran out
};

// A hit ends the watch early: well before settle + hand-off + the whole watch.
constexpr std::chrono::milliseconds kBeforeTheWatchEnds{500 + 50 + 1900};

// GoogleTest prints a parameter through this operator; without it a failing case would show as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

// Has to stay above kCases, whose rows join it into their fragments. Objects in one file are
// initialised from top to bottom.
const std::string kVerdict = "exactly-once invariant violated: ";

// The scripted parley acts out each name, and the row says what the probe must make of it. "both"
// counts 1 + 1 = 2 against an expected 1. "neither" has to sit through 500 + 50 + 2000 = 2550 ms,
// while an early hit must finish within 2450 ms. "info_trailing" fails at column 30, where the
// stray x follows 28 characters of JSON and a space. "send_fails" writes two invalid bytes, each
// shown as one replacement character.
const Case kCases[] = {
    {"listener_once", 0, {"test stream_and_hook_check_deliver_exactly_once ... ok"}, {"send", "stop"}, {}, {}, kBeforeTheWatchEnds},
    {"hook_once",
     0,
     {"... ok"},
     {"hook-check id=[scripted-id] payload=[{\"session_id\":\"scripted-id\"}]"},
     {},
     {},
     kBeforeTheWatchEnds},
    {"both",
     101,
     {kVerdict + "stream_count=1 hook_count=1 (expected total=1)\nstream stdout: RACE_TOKEN_body_",
      "\n  actual: 2\nexpected: 1\n"},
     {"stop"},
     {}},
    {"neither",
     101,
     {kVerdict + "stream_count=0 hook_count=0 (expected total=1)\nstream stdout: \nhook stdout: \n  actual: 0\nexpected: 1\n"},
     {"stop"},
     {},
     std::chrono::milliseconds(500 + 50 + 2000)},
    {"two_lines", 101, {"stream_count=2 hook_count=0", "  actual: 2\n"}, {}, {}},
    {"prefix", 0, {"... ok"}, {}, {}},
    {"crlf", 0, {"... ok"}, {}, {}},
    {"after_watch", 0, {"... ok"}, {"stop"}, {}},
    {"no_final_newline", 0, {"... ok"}, {}, {}},
    {"exits_early", 0, {"... ok"}, {"stop"}, {}},
    {"info_absent", 101, {"info.json missing: No such file or directory (os error 2)"}, {}, {"send"}},
    {"info_invalid_utf8", 101, {"info.json missing: stream did not contain valid UTF-8"}, {}, {"send"}},
    {"info_array", 101, {"session_id field missing\n"}, {}, {"send"}},
    {"info_string", 101, {"session_id field missing\n"}, {}, {"send"}},
    {"info_number", 101, {"session_id field missing\n"}, {}, {"send"}},
    {"info_null", 101, {"session_id field missing\n"}, {}, {"send"}},
    {"info_trailing", 101, {"info.json parse: [json.exception.parse_error.101] parse error at line 1, column 30"}, {}, {"send"}},
    {"info_huge_number", 101, {"info.json parse: [json.exception.out_of_range.406] number overflow"}, {}, {"send"}},
    {"info_empty_id", 0, {"... ok"}, {"hook-check id=[] payload=[{\"session_id\":\"\"}]"}, {}},
    {"send_fails",
     101,
     {"send must exit 0; stderr: send broke: \xEF\xBF\xBD\xEF\xBF\xBD!\n  actual: 3\nexpected: 0\n"},
     {"send"},
     {"hook-check", "stop"}},
    {"hook_fails", 101, {"hook-check must always exit 0\n  actual: 1\nexpected: 0\n"}, {"hook-check"}, {"stop"}},
    {"ignores_stop", 0, {"... ok"}, {"stop"}, {}, std::chrono::seconds(12)},
};

// A file that cannot be opened reads as empty text, so a run that never wrote a log simply yields
// no listeners.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Signal 0 delivers nothing and only tests whether the pid exists. An error other than ESRCH, such
// as a lack of permission, still means it does. A zombie nobody has reaped counts as alive too.
bool alive(int pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// The pids of the scripted listeners the log names.
std::vector<int> listener_pids(const std::string& runs) {
  std::vector<int> pids;
  std::istringstream lines(runs);
  // Splits on white space, so the line "listener 4711" gives 4711. A missing or unreadable number
  // leaves 0 in the list.
  for (std::string word; lines >> word;) {
    if (word == "listener") {
      int pid = 0;
      lines >> pid;
      pids.push_back(pid);
    }
  }
  return pids;
}

// The default value, with status -1, is what run_probe returns when the probe could not be started
// or its result collected.
struct ProbeRun {
  int status = -1;
  std::string stdout_text;
  std::string stderr_text;
  std::chrono::steady_clock::duration took{};
};

// A folder for the probe's temporary homes and one for the scripted log.
class ProbeOutcome : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    auto dir = platform::TempDir::create();
    ASSERT_TRUE(dir) << dir.error().description();
    root_.emplace(std::move(*dir));
    fs::create_directories(tmp());
    fs::create_directories(log());
  }

  void TearDown() override {
    // Ends listeners that a failed test left running. It happens here because the log is in root_,
    // which is removed only when the fixture is destroyed.
    for (int pid : listener_pids(read_all(log() / "runs"))) {
      // A pid of 0 would send the signal to the test program's own process group.
      if (pid > 0) ::kill(pid, SIGKILL);
    }
  }

  fs::path tmp() const { return root_->path() / "tmp"; }
  fs::path log() const { return root_->path() / "log"; }

  ProbeRun run_probe(const char* probe, const char* scripted_case) {
    const auto started = std::chrono::steady_clock::now();
    auto child = platform::Command(probe)
                     .env("TMPDIR", tmp().string())
                     .env("SCRIPTED_PARLEY_CASE", scripted_case)
                     .env("SCRIPTED_PARLEY_LOG", log().string())
                     .spawn_for_output();
    if (!child) {
      ADD_FAILURE() << "cannot start the probe: " << child.error().description();
      return {};
    }
    // The outputs are read before the wait, since a child that fills a pipe nobody reads would
    // block and never exit.
    auto output = child->collect_outputs();
    auto status = child->wait();
    if (!output || !status) {
      ADD_FAILURE() << "cannot collect the probe's result";
      return {};
    }
    return {platform::exit_code(*status), output->stdout_bytes, output->stderr_bytes,
            std::chrono::steady_clock::now() - started};
  }

  void expect_nothing_left() {
    // The probe gets this folder as TMPDIR, so a home it failed to remove shows up as an entry
    // here.
    EXPECT_TRUE(fs::is_empty(tmp())) << "a temporary home was left behind";
    for (int pid : listener_pids(read_all(log() / "runs"))) {
      EXPECT_FALSE(alive(pid)) << "listener " << pid << " outlived the probe";
    }
  }

  std::optional<platform::TempDir> root_;
};

TEST_P(ProbeOutcome, EndsAsTheCaseSays) {
  const Case& c = GetParam();
  const ProbeRun run = run_probe(TANDEM_PROBE_SCRIPTED, c.name);

  EXPECT_EQ(run.status, c.status) << run.stdout_text << run.stderr_text;
  for (const std::string& fragment : c.report) {
    EXPECT_NE(run.stdout_text.find(fragment), std::string::npos)
        << "missing [" << fragment << "] in:\n" << run.stdout_text;
  }
  const std::string runs = read_all(log() / "runs");
  for (const std::string& fragment : c.runs) {
    EXPECT_NE(runs.find(fragment), std::string::npos) << "missing run [" << fragment << "] in:\n" << runs;
  }
  // A plain search through the whole log, so a command counts as run wherever its name appears,
  // even inside another line.
  for (const std::string& command : c.absent_runs) {
    EXPECT_EQ(runs.find(command), std::string::npos) << command << " ran:\n" << runs;
  }
  // Each scripted case gets as far as starting its listener, and must do so just once.
  EXPECT_EQ(listener_pids(runs).size(), 1u) << runs;
  EXPECT_GE(run.took, c.at_least);
  EXPECT_LE(run.took, c.at_most);
  expect_nothing_left();
}

// The case name becomes part of the test's name, so it has to be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scenario, ProbeOutcome, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A plain test on the parameterised fixture, so GetParam() must not be called here. The probe
// makes its home before it starts the listener, so this run shows the home being removed while the
// failure unwinds. The case name has no effect, as no scripted parley runs.
TEST_F(ProbeOutcome, MissingParleyFailsTheListenerStartAndRemovesTheHome) {
  const ProbeRun run = run_probe(TANDEM_PROBE_NO_PARLEY, "listener_once");
  EXPECT_EQ(run.status, 101);
  EXPECT_NE(run.stdout_text.find("spawn failed: No such file or directory (os error 2)\n"), std::string::npos)
      << run.stdout_text;
  EXPECT_NE(run.stdout_text.find("thread 'stream_and_hook_check_deliver_exactly_once' ("), std::string::npos)
      << run.stdout_text;
  expect_nothing_left();
}

}  // namespace
