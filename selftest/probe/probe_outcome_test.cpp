// Drives a probe built against the scripted parley through every way the
// scenario can end, and checks what each leaves: the exit status, the report,
// no temporary home and no parley process.

#include <gtest/gtest.h>

#if defined(_WIN32)
#include "support/windows.hpp"
#else
#include <signal.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/path_text.hpp"
#include "platform/process.hpp"
#include "platform/temp_dir.hpp"
#include "support/scratch_tmpdir.hpp"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

struct Case {
  const char* name;                       // SCRIPTED_PARLEY_CASE
  int status;                             // the probe's exit status
  std::string step;                       // a failure's report names the line of the scenario that holds this
  std::vector<std::string> report;        // fragments of stdout, each must appear
  std::vector<std::string> runs;          // fragments of the scripted runs' log
  std::vector<std::string> absent_runs;   // commands that must not have run
  std::chrono::milliseconds at_least{0};  // the waits the run must have gone through
  std::chrono::milliseconds at_most{std::chrono::hours(1)};  // ended before a wait ran out
};

// A hit ends the watch early: well before settle + hand-off + the whole watch.
constexpr std::chrono::milliseconds kBeforeTheWatchEnds{500 + 50 + 1900};

// GoogleTest prints a parameter through this operator; without it a failing case would show as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

// A report's fragments for a step with message `message` that found no file
// or folder. Windows and Wine word it differently: there the code and the
// kind decide (the folder is missing, not only the file).
std::vector<std::string> not_found(const std::string& message) {
#if defined(_WIN32)
  return {message + ": ", " (os error 3, kind NotFound)\n"};
#else
  return {message + ": No such file or directory (os error 2, kind NotFound)\n"};
#endif
}

const std::string kVerdict = "exactly-once invariant violated: ";
const std::string kVerdictStep = "harness::assert_equal(stream_count + hook_count";
const std::string kInfoStep = "probe::read_session_id(";

const Case kCases[] = {
    {"listener_once",
     0,
     "",
     {"test stream_and_hook_check_deliver_exactly_once ... ok"},
     {"send", "stop"},
     {},
     {},
     kBeforeTheWatchEnds},
    {"hook_once",
     0,
     "",
     {"... ok"},
     {"hook-check id=[scripted-id] payload=[{\"session_id\":\"scripted-id\"}]"},
     {},
     {},
     kBeforeTheWatchEnds},
    {"both",
     101,
     kVerdictStep,
     {kVerdict + "stream_count=1 hook_count=1 (expected total=1)\nstream stdout: RACE_TOKEN_body_",
      "\n  actual: 2\nexpected: 1\n"},
     {"stop"},
     {}},
    {"neither",
     101,
     kVerdictStep,
     {kVerdict +
      "stream_count=0 hook_count=0 (expected total=1)\nstream stdout: \nhook stdout: \n  actual: 0\nexpected: 1\n"},
     {"stop"},
     {},
     std::chrono::milliseconds(500 + 50 + 2000)},
    {"two_lines", 101, kVerdictStep, {"stream_count=2 hook_count=0", "  actual: 2\n"}, {}, {}},
    {"prefix", 0, "", {"... ok"}, {}, {}},
    {"crlf", 0, "", {"... ok"}, {}, {}},
    {"after_watch", 0, "", {"... ok"}, {"stop"}, {}},
    {"no_final_newline", 0, "", {"... ok"}, {}, {}},
    {"exits_early", 0, "", {"... ok"}, {"stop"}, {}},
    {"info_absent", 101, kInfoStep, not_found("info.json missing"), {}, {"send"}},
    {"info_invalid_utf8",
     101,
     kInfoStep,
     {"info.json missing: stream did not contain valid UTF-8 (kind InvalidData)\n"},
     {},
     {"send"}},
    {"info_array", 101, kInfoStep, {"session_id field missing\n"}, {}, {"send"}},
    {"info_string", 101, kInfoStep, {"session_id field missing\n"}, {}, {"send"}},
    {"info_number", 101, kInfoStep, {"session_id field missing\n"}, {}, {"send"}},
    {"info_null", 101, kInfoStep, {"session_id field missing\n"}, {}, {"send"}},
    {"info_trailing",
     101,
     kInfoStep,
     {"info.json parse: [json.exception.parse_error.101] parse error at line 1, column 30"},
     {},
     {"send"}},
    {"info_huge_number",
     101,
     kInfoStep,
     {"info.json parse: [json.exception.out_of_range.406] number overflow parsing '1e999' at line 2, column 9 (kind "
      "Json)\n"},
     {},
     {"send"}},
    {"info_nul",
     101,
     kInfoStep,
     {"info.json parse: unexpected NUL byte at line 1, column 19 (kind Json)\n"},
     {},
     {"send"}},
    {"info_bom",
     101,
     kInfoStep,
     {"info.json parse: unexpected byte-order mark at line 1, column 1 (kind Json)\n"},
     {},
     {"send"}},
    {"info_empty_id", 0, "", {"... ok"}, {"hook-check id=[] payload=[{\"session_id\":\"\"}]"}, {}},
    {"info_nul_id",
     101,
     "probe::run_hook_check(",
     {"spawn hook-check failed: environment value holds a NUL byte (kind InvalidInput)\n"},
     {"send"},
     {"hook-check", "stop"}},
    {"send_fails",
     101,
     "harness::assert_equal(result.exit_code, 0,",
     {"send must exit 0; stderr: send broke: \xEF\xBF\xBD\xEF\xBF\xBD!\n  actual: 3\nexpected: 0\n"},
     {"send"},
     {"hook-check", "stop"}},
    {"hook_fails",
     101,
     "harness::assert_equal(hook.exit_code, 0,",
     {"hook-check must always exit 0\n  actual: 1\nexpected: 0\n"},
     {"hook-check"},
     {"stop"}},
    {"ignores_stop", 0, "", {"... ok"}, {"stop"}, {}, std::chrono::seconds(12)},
};

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

#if defined(_WIN32)
// Ended children of a job go a moment after the job's end: allow them that.
bool alive(int pid) { return !selftest::windows::ProcessById(static_cast<std::uint32_t>(pid)).ended_within(5000); }
void end(int pid) { selftest::windows::ProcessById(static_cast<std::uint32_t>(pid)).terminate(); }
#else
bool alive(int pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }
void end(int pid) { ::kill(pid, SIGKILL); }
#endif

// The pids that the runs' log lines end in, of every run or of those whose
// line starts with `command`.
std::vector<int> logged_pids(const std::string& runs, std::string_view command = {}) {
  std::vector<int> pids;
  std::istringstream lines(runs);
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.rfind(" pid=");
    if (at == std::string::npos || !line.starts_with(command)) continue;
    pids.push_back(std::stoi(line.substr(at + 5)));
  }
  return pids;
}

std::vector<int> listener_pids(const std::string& runs) { return logged_pids(runs, "listener "); }

// The source line that a failure report names, when it names the scenario's
// file: the report gives the file relative to the project's root.
std::optional<std::string> reported_source_line(const std::string& report) {
  std::smatch found;
#if defined(_WIN32)
  const std::regex position(" failed at tests\\\\tandem_probe\\.cpp:([0-9]+):[0-9]+:\n");
#else
  const std::regex position(" failed at tests/tandem_probe\\.cpp:([0-9]+):[0-9]+:\n");
#endif
  if (!std::regex_search(report, found, position)) {
    return std::nullopt;
  }
  std::ifstream source(TANDEM_PROBE_SOURCE);
  std::string text;
  for (int line = std::stoi(found[1]); line > 0 && std::getline(source, text); --line) {
  }
  return text;
}

void expect_step(const std::string& report, const std::string& step) {
  const auto line = reported_source_line(report);
  ASSERT_TRUE(line) << "no position in tests/tandem_probe.cpp in:\n" << report;
  EXPECT_NE(line->find(step), std::string::npos) << "the report names the line [" << *line << "]";
}

struct ProbeRun {
  platform::ExitStatus exit;
  int status = -1;
  std::string stdout_text;
  std::string stderr_text;
  std::chrono::steady_clock::duration took{};
};

// A folder for the probe's temporary homes and one for the scripted log.
class ProbeOutcome : public testing::Test {
 protected:
  void SetUp() override {
    auto dir = platform::TempDir::create();
    ASSERT_TRUE(dir) << dir.error().description();
    root_.emplace(std::move(*dir));
    fs::create_directories(tmp());
    fs::create_directories(log());
  }

  void TearDown() override {
    for (int pid : listener_pids(read_all(log() / "runs"))) {
      if (pid > 0) end(pid);
    }
  }

  fs::path tmp() const { return root_->path() / "tmp"; }
  fs::path log() const { return root_->path() / "log"; }

  platform::Expected<platform::Child> start_probe(const char* probe, const char* scripted_case,
                                                  const fs::path& tmpdir) {
    return platform::Command(probe)
        .env(selftest::kTempFolderVariable, platform::path_to_utf8(tmpdir))
        .env("SCRIPTED_PARLEY_CASE", scripted_case)
        .env("SCRIPTED_PARLEY_LOG", platform::path_to_utf8(log()))
        .env("KILL_LOG", platform::path_to_utf8(log() / "kills"))
        .env("CONSOLE_EVENT_TRIGGER", platform::path_to_utf8(log() / "console-event"))
        .spawn_for_output();
  }

  // Until the runs' log holds `step`, then `pause` more.
  void await_step(const std::string& step, std::chrono::milliseconds pause) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (read_all(log() / "runs").find(step) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(pause);
    const std::string runs = read_all(log() / "runs");
    EXPECT_NE(runs.find(step), std::string::npos) << "the step never came:\n" << runs;
  }

  ProbeRun finish(platform::Child& child, std::chrono::steady_clock::time_point started) {
    auto done = child.run_to_completion();
    if (!done) {
      ADD_FAILURE() << "cannot collect the probe's result: " << done.error().error.description();
      return {};
    }
    return {done->status, platform::exit_code(done->status), done->stdout_bytes, done->stderr_bytes,
            std::chrono::steady_clock::now() - started};
  }

  ProbeRun run_probe(const char* probe, const char* scripted_case) { return run_probe(probe, scripted_case, tmp()); }

  ProbeRun run_probe(const char* probe, const char* scripted_case, const fs::path& tmpdir) {
    const auto started = std::chrono::steady_clock::now();
    auto child = start_probe(probe, scripted_case, tmpdir);
    if (!child) {
      ADD_FAILURE() << "cannot start the probe: " << child.error().description();
      return {};
    }
    return finish(*child, started);
  }

  // No temporary home and no parley process outlived the probe.
  void expect_nothing_left() {
    EXPECT_TRUE(fs::is_empty(tmp())) << "a temporary home was left behind";
    for (int pid : logged_pids(read_all(log() / "runs"))) {
      EXPECT_FALSE(alive(pid)) << "parley " << pid << " outlived the probe";
    }
  }

  std::optional<platform::TempDir> root_;
};

class ProbeScenario : public ProbeOutcome, public testing::WithParamInterface<Case> {};

TEST_P(ProbeScenario, EndsAsTheCaseSays) {
  const Case& c = GetParam();
  const ProbeRun run = run_probe(TANDEM_PROBE_SCRIPTED, c.name);

  EXPECT_EQ(run.status, c.status) << run.stdout_text << run.stderr_text;
  for (const std::string& fragment : c.report) {
    EXPECT_NE(run.stdout_text.find(fragment), std::string::npos) << "missing [" << fragment << "] in:\n"
                                                                 << run.stdout_text;
  }
  if (!c.step.empty()) expect_step(run.stdout_text, c.step);
  const std::string runs = read_all(log() / "runs");
  for (const std::string& fragment : c.runs) {
    EXPECT_NE(runs.find(fragment), std::string::npos) << "missing run [" << fragment << "] in:\n" << runs;
  }
  for (const std::string& command : c.absent_runs) {
    EXPECT_EQ(runs.find(command), std::string::npos) << command << " ran:\n" << runs;
  }
  EXPECT_EQ(listener_pids(runs).size(), 1u) << runs;
  EXPECT_GE(run.took, c.at_least);
  EXPECT_LE(run.took, c.at_most);
  expect_nothing_left();
}

INSTANTIATE_TEST_SUITE_P(Scenario, ProbeScenario, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The build setting names the scripted parley by its absolute path, on
// Windows in Windows' own form (drive, colon, backslashes, ".exe"): the probe
// starts that program, and settings.json names it with "/" in place of "\\".
TEST_F(ProbeOutcome, TheBuildSettingIsTheAbsolutePathOfTheParleyItStarts) {
  const ProbeRun run = run_probe(TANDEM_PROBE_SCRIPTED, "listener_once");
  EXPECT_EQ(run.status, 0) << run.stdout_text;
  const std::string runs = read_all(log() / "runs");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(runs, found, std::regex("listener .* setting=(.*) self=(.*) pid=")));
  const std::string setting = found[1];
  std::string self = found[2];
#if defined(_WIN32)
  EXPECT_TRUE(std::regex_match(self, std::regex(R"([A-Z]:\\([^\\/]+\\)+scripted_parley\.exe)"))) << self;
  std::replace(self.begin(), self.end(), '\\', '/');
#else
  EXPECT_TRUE(self.starts_with("/") && self.ends_with("/scripted_parley")) << self;
#endif
  EXPECT_EQ(setting, self);
  expect_nothing_left();
}

TEST_F(ProbeOutcome, MissingParleyFailsTheListenerStartAndRemovesTheHome) {
  const ProbeRun run = run_probe(TANDEM_PROBE_NO_PARLEY, "listener_once");
  EXPECT_EQ(run.status, 101);
  for (const std::string& fragment : not_found("spawn failed")) {
    EXPECT_NE(run.stdout_text.find(fragment), std::string::npos) << run.stdout_text;
  }
  EXPECT_NE(run.stdout_text.find("thread 'stream_and_hook_check_deliver_exactly_once' ("), std::string::npos)
      << run.stdout_text;
  expect_step(run.stdout_text, "probe::spawn_parley(");
  expect_nothing_left();
}

TEST_F(ProbeOutcome, UnusableTemporaryFolderFailsTheHomeAtItsStep) {
  const ProbeRun run = run_probe(TANDEM_PROBE_SCRIPTED, "listener_once", tmp() / "missing");
  EXPECT_EQ(run.status, 101);
  for (const std::string& fragment : not_found("expected success, found an error")) {
    EXPECT_NE(run.stdout_text.find(fragment), std::string::npos) << run.stdout_text;
  }
  expect_step(run.stdout_text, "probe::make_home()");
  EXPECT_EQ(read_all(log() / "runs"), "") << "no parley runs without a home";
  expect_nothing_left();
}

#if defined(_WIN32)
// How a Windows probe can be ended from outside mid-run.
struct EndCase {
  const char* name;
  unsigned long console_event;  // the console event the handler gets; none: TerminateProcess
  const char* scripted_case;
  std::string after;                     // the probe is ended once the runs' log holds this,
  std::chrono::milliseconds pause;       // and this much later
  std::vector<std::string> absent_runs;  // the steps the end came before
};

constexpr unsigned long kTerminated = ~0ul;

std::ostream& operator<<(std::ostream& out, const EndCase& c) { return out << c.name; }

const EndCase kEndCases[] = {
    {"ctrl_c_during_the_settle", CTRL_C_EVENT, "listener_once", "listener ", 100ms, {"send"}},
    {"ctrl_break_during_the_watch", CTRL_BREAK_EVENT, "neither", "hook-check", 500ms, {"stop"}},
    {"console_closed_while_the_listener_ignores_the_stop", CTRL_CLOSE_EVENT, "ignores_stop", "stop", 1000ms, {}},
    {"terminated_during_the_watch", kTerminated, "neither", "hook-check", 500ms, {"stop"}},
    {"terminated_while_the_listener_ignores_the_stop", kTerminated, "ignores_stop", "stop", 1000ms, {}},
};

class ProbeEnded : public ProbeOutcome, public testing::WithParamInterface<EndCase> {};

// A console event ends every parley the probe holds and removes its home
// before the default handling ends the probe (the handler is called directly:
// Wine cannot send a console event to a program without a console). A probe
// that TerminateProcess ends can clean up nothing, yet its job takes every
// parley with it.
TEST_P(ProbeEnded, LeavesNoParleyRunning) {
  const EndCase& c = GetParam();
  const auto started = std::chrono::steady_clock::now();
  auto child = start_probe(TANDEM_PROBE_SCRIPTED, c.scripted_case, tmp());
  ASSERT_TRUE(child) << child.error().description();
  await_step(c.after, c.pause);
  if (c.console_event == kTerminated) {
    ASSERT_TRUE(child->kill());
  } else {
    std::ofstream(log() / "console-event") << c.console_event;
  }
  const ProbeRun run = finish(*child, started);

  const std::string runs = read_all(log() / "runs");
  for (const std::string& command : c.absent_runs) {
    EXPECT_EQ(runs.find(command), std::string::npos) << command << " ran:\n" << runs;
  }
  ASSERT_EQ(listener_pids(runs).size(), 1u) << runs;
  if (c.console_event == kTerminated) {
    EXPECT_EQ(run.status, 1);
    for (int pid : logged_pids(runs)) EXPECT_FALSE(alive(pid)) << "parley " << pid << " outlived the probe";
  } else {
    EXPECT_EQ(static_cast<std::uint32_t>(run.status), 0xC000013Au) << run.stdout_text << run.stderr_text;
    expect_nothing_left();
  }
}

INSTANTIATE_TEST_SUITE_P(Ended, ProbeEnded, testing::ValuesIn(kEndCases),
                         [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });
#else
// POSIX alone; selftest/probe/CMakeLists.txt says why Windows leaves these out.

// The probe inherits SIGCHLD ignored, so the system reaps its children itself
// and the send's wait fails; the pid it then stands for may be reused by any
// process, so nothing may signal it any more.
TEST_F(ProbeOutcome, SigchldIgnoredByTheParentFailsTheSendsWaitAndSignalsThatPidNoMore) {
  const auto started = std::chrono::steady_clock::now();
  // Ignored only while the probe starts: it takes the disposition with it,
  // and this process must still reap the probe itself.
  std::signal(SIGCHLD, SIG_IGN);
  auto child = start_probe(TANDEM_PROBE_SCRIPTED, "listener_once", tmp());
  std::signal(SIGCHLD, SIG_DFL);
  ASSERT_TRUE(child) << child.error().description();
  const ProbeRun run = finish(*child, started);

  EXPECT_EQ(run.status, 101);
  EXPECT_NE(run.stdout_text.find("wait send failed: No child processes (os error 10, kind Other)\n"), std::string::npos)
      << run.stdout_text;
  const std::string runs = read_all(log() / "runs");
  const auto sends = logged_pids(runs, "send");
  ASSERT_EQ(sends.size(), 1u) << runs;
  const std::string kills = read_all(log() / "kills");
  std::istringstream sent(kills);
  for (int pid = 0, number = 0; sent >> pid >> number;) {
    EXPECT_NE(pid, sends[0]) << "signal " << number << " went to the send's pid after its wait had failed";
  }
  expect_nothing_left();
}

struct SignalCase {
  const char* name;
  int signal;
  const char* scripted_case;
  std::string after;                     // the probe is signalled once the runs' log holds this,
  std::chrono::milliseconds pause;       // and this much later
  std::vector<std::string> absent_runs;  // the steps the signal came before
};

std::ostream& operator<<(std::ostream& out, const SignalCase& c) { return out << c.name; }

const SignalCase kSignalCases[] = {
    {"sigint_during_the_settle", SIGINT, "listener_once", "listener ", 100ms, {"send"}},
    {"sigterm_during_the_watch", SIGTERM, "neither", "hook-check", 500ms, {"stop"}},
    {"sighup_while_the_listener_ignores_the_stop", SIGHUP, "ignores_stop", "stop", 1000ms, {}},
};

class ProbeSignal : public ProbeOutcome, public testing::WithParamInterface<SignalCase> {};

// A signal to the probe alone ends every parley it holds, removes its home,
// and then kills the probe with that same signal.
TEST_P(ProbeSignal, EndsEveryParleyRemovesTheHomeAndDiesOfTheSignal) {
  const SignalCase& c = GetParam();
  const auto started = std::chrono::steady_clock::now();
  auto child = start_probe(TANDEM_PROBE_SCRIPTED, c.scripted_case, tmp());
  ASSERT_TRUE(child) << child.error().description();

  const auto deadline = started + 60s;
  while (read_all(log() / "runs").find(c.after) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  std::this_thread::sleep_for(c.pause);
  const std::string runs_before = read_all(log() / "runs");
  EXPECT_NE(runs_before.find(c.after), std::string::npos) << "the step never came:\n" << runs_before;
  ASSERT_EQ(::kill(child->pid(), c.signal), 0);
  const ProbeRun run = finish(*child, started);

  EXPECT_EQ(run.exit.signal, c.signal) << "status " << run.status << "\n" << run.stdout_text << run.stderr_text;
  EXPECT_FALSE(run.exit.code);
  const std::string runs = read_all(log() / "runs");
  for (const std::string& command : c.absent_runs) {
    EXPECT_EQ(runs.find(command), std::string::npos) << command << " ran:\n" << runs;
  }
  // Its children still start with nothing blocked and no disposition changed.
  EXPECT_NE(runs.find("listener mask=empty signals=default "), std::string::npos) << runs;
  expect_nothing_left();
}

INSTANTIATE_TEST_SUITE_P(Signal, ProbeSignal, testing::ValuesIn(kSignalCases),
                         [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

#endif

}  // namespace
