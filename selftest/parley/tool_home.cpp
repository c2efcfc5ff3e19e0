/*
 * Runs the parley executable as child processes against a temporary home folder and hands the
 * tests what came out. Command lines are built by command() or shell(), started through spawn() or
 * spawn_for_output(), and gathered into a RunResult once the child is reaped. A listener lives
 * longer: start_listener() returns at once, session_id() waits until its session exists, and
 * stop() ends and reaps it. Trouble with the plumbing throws std::runtime_error, while
 * hook_check() and stop() record a wrong exit code as a test failure and go on.
 */
#include "tool_home.hpp"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include "support/windows.hpp"
#include <winternl.h>
#else
#include <signal.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <stop_token>
#include <thread>

#include "platform/fd.hpp"

namespace parley_test {

namespace {

// Set at build time by a macro. command() starts this path directly; shell() passes it to the
// script as $0.
const std::filesystem::path kToolPath = PARLEY_TOOL_PATH;

template <class T>
T must(platform::Expected<T> result, const std::string& doing) {
  if (!result) throw std::runtime_error(doing + ": " + result.error().description());
  return std::move(result).value();
}

void must(platform::Expected<void> result, const std::string& doing) {
  if (!result) throw std::runtime_error(doing + ": " + result.error().description());
}

std::string read_file(const std::filesystem::path& path) {
  // Binary mode keeps Windows from translating line ends.
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) throw std::runtime_error("opening " + path.string() + " failed");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#if defined(_WIN32)
// winternl.h does not declare these two ntdll functions, so they are declared here for freeze()
// and thaw().
extern "C" NTSTATUS NTAPI NtSuspendProcess(HANDLE process);
extern "C" NTSTATUS NTAPI NtResumeProcess(HANDLE process);

// The child, by a handle of our own: the Child stays with the thread that waits for it.
class Killable {
 public:
  explicit Killable(platform::ProcessId pid) : process_(pid) {}
  void kill() const noexcept { process_.terminate(); }

 private:
  selftest::windows::ProcessById process_;
};
#else
class Killable {
 public:
  explicit Killable(platform::ProcessId pid) noexcept : pid_(pid) {}
  // Not reaped yet, so the pid is still the child's.
  void kill() const noexcept { ::kill(pid_, SIGKILL); }

 private:
  platform::ProcessId pid_;
};
#endif

// Kills the child should it outlive the limit, so that a parley that hangs
// fails its test instead of stalling the whole run.
class Watchdog {
 public:
  Watchdog(platform::ProcessId pid, std::chrono::seconds limit)
      : child_(pid), thread_([this, limit](std::stop_token stop) {
          std::mutex mutex;
          std::unique_lock lock(mutex);
          // The predicate is always false, so a spurious wake-up goes back to waiting: only a stop
          // request or the limit ends this. Mutex and condition variable are local because they
          // guard nothing and serve just as a sleep that can be interrupted.
          std::condition_variable_any().wait_for(lock, stop, limit, [] { return false; });
          if (!stop.stop_requested()) {
            fired_ = true;
            child_.kill();
          }
        }) {}

  // Call once the child has ended.
  bool fired() {
    // The join comes before the read, so the answer is final. A second call would throw, since the
    // thread can be joined only once. If an exception skips this call, the jthread's destructor
    // requests the stop and joins.
    thread_.request_stop();
    thread_.join();
    return fired_;
  }

 private:
  Killable child_;
  std::atomic<bool> fired_{false};
  // Must stay the last member: the thread starts in the initializer list and uses child_ and
  // fired_, which have to exist by then. It is also destroyed first, so it has ended before they
  // go.
  std::jthread thread_;
};

// Well above the 5 s that parley's own stop may wait, so a stop that gives up can still report it.
constexpr std::chrono::seconds kRunLimit{30};

// Wine fails about one start in several thousand under load; three in a row
// would be a fault of another kind.
constexpr int kStartAttempts = 3;
constexpr int kWineStartFailed = 1359;  // ERROR_INTERNAL_ERROR

template <class Start>
platform::Expected<platform::Child> start_retrying(const Start& start) {
  for (int attempt = 1;; ++attempt) {
    auto child = start();
#if defined(_WIN32)
    // Attempts 1 and 2 are repeated on this one error; the third result is returned whatever it
    // is. Other errors, and other platforms, return on the first pass.
    if (!child && child.error().os_code() == kWineStartFailed && attempt < kStartAttempts) {
      std::cerr << "note: starting parley again after " << child.error().description() << "\n";
      continue;
    }
#endif
    return child;
  }
}

}  // namespace

platform::Expected<platform::Child> spawn(const platform::Command& command) {
  return start_retrying([&] { return command.spawn(); });
}

platform::Expected<platform::Child> spawn_for_output(const platform::Command& command) {
  return start_retrying([&] { return command.spawn_for_output(); });
}

ToolHome::ToolHome() : temp_(must(platform::TempDir::create(), "creating a temporary folder")) {
  std::filesystem::create_directories(home());
}

platform::Command ToolHome::command(const std::vector<std::string>& args, const Env& env) const {
  platform::Command command(kToolPath);
  for (const auto& arg : args) command.arg(arg);
  command.env("HOME", home().string()).env("KIV_HOME", state().string());
  // Applied after the defaults so that a caller's entry replaces them: {{"KIV_HOME", ""}} runs
  // parley with an empty KIV_HOME.
  for (const auto& [name, value] : env) command.env(name, value);
  return command;
}

platform::Command ToolHome::shell(const std::string& script, const std::vector<std::string>& args,
                                  const Env& env) const {
#if defined(_WIN32)
  (void)script, (void)args, (void)env;
  throw std::runtime_error("no POSIX shell on Windows");
#else
  platform::Command command("/bin/sh");
  // After -c and the script, sh takes the next argument as $0 and the rest as $1 onwards, so a
  // script starts the tool with exec "$0" and needs no quoting of its path.
  command.arg("-c").arg(script).arg(kToolPath.string());
  for (const auto& arg : args) command.arg(arg);
  command.env("HOME", home().string()).env("KIV_HOME", state().string());
  for (const auto& [name, value] : env) command.env(name, value);
  return command;
#endif
}

RunResult ToolHome::run(const std::vector<std::string>& args, std::string_view input, const Env& env) const {
  return run_command(command(args, env), input);
}

RunResult ToolHome::run_command(const platform::Command& command, std::string_view input) {
  auto child =
      must(spawn_for_output(platform::Command(command).stdin_mode(platform::StreamMode::Piped)), "spawning parley");
  // Started before the input is written, because that write can block too if parley does not read
  // and the pipe fills up.
  Watchdog watchdog(child.pid(), kRunLimit);
  if (!input.empty()) {
    // The pipe end lives only in this block. Closing it gives parley its end of input; if it
    // stayed open, a parley reading to the end would never finish.
    auto in = child.take_stdin();
    if (!in) throw std::runtime_error("parley's stdin is not piped");
    // A parley that exits on bad input without reading it closes its input:
    // EPIPE then only says so.
    auto written = platform::write_all(*in, input);
    if (!written && written.error().kind() != platform::ErrorKind::BrokenPipe) {
      must(std::move(written), "writing parley's stdin");
    }
  }
  // Read before waiting: a child with more output than a pipe holds cannot exit until somebody
  // reads it.
  auto output = must(child.collect_outputs(), "reading parley's output");
  const auto status = must(child.wait(), "waiting for parley");
  if (watchdog.fired()) ADD_FAILURE() << "parley ran past " << kRunLimit.count() << " s and was killed";
  return RunResult{platform::exit_code(status), std::move(output.stdout_bytes), std::move(output.stderr_bytes)};
}

// Does not wait for the session to exist; session_id() does. The output stays in the pipes until
// someone collects it, so a listener with a very large message blocks in its write, which the
// delivery tests use to catch it mid-delivery.
Listener ToolHome::start_listener(const std::string& session, std::chrono::milliseconds pulse, const Env& env) const {
  const std::vector<std::string> args = {
      "poll", session, "listen", "--setup", "--pulse-interval", std::to_string(pulse.count())};
  auto child = must(spawn(command(args, env)
                              .stdin_mode(platform::StreamMode::Empty)
                              .stdout_mode(platform::StreamMode::Piped)
                              .stderr_mode(platform::StreamMode::Piped)),
                    "spawning the listener");
  return Listener(session, std::move(child));
}

std::string ToolHome::session_id(std::string_view session, std::chrono::milliseconds limit) const {
  const auto info = session_dir(session) / "info.json";
  if (!eventually([&] { return std::filesystem::exists(info); }, limit)) {
    throw std::runtime_error(info.string() + " did not appear");
  }
  // Parsed as soon as the file exists, so this relies on info.json appearing complete; half a file
  // would throw a parse error.
  return nlohmann::json::parse(read_file(info)).at("session_id").get<std::string>();
}

void ToolHome::send(const std::string& session, std::string_view body) const {
  // The added newline is the one that send drops, so the body arrives unchanged: "x\n" goes in as
  // "x\n\n" and is queued as "x\n". It also means the input is never empty, even for an empty
  // body.
  const RunResult sent = run({"send", session, "tester"}, std::string(body) + "\n");
  if (sent.exit_code != 0) {
    throw std::runtime_error("send exited " + std::to_string(sent.exit_code) + ": " + sent.err);
  }
}

// Expects a quiet success. A test that provokes an error has to call run() or run_command() and
// check the result itself.
std::string ToolHome::hook_check(const std::string& payload, const Env& env) const {
  const RunResult checked = run({"hook-check"}, payload, env);
  EXPECT_EQ(checked.exit_code, 0);
  EXPECT_EQ(checked.err, "");
  return checked.out;
}

// Output is collected only after the stop command has returned, so it must fit in the pipe: a
// listener stuck in a write cannot exit. For larger output, read on another thread while stopping.
// The child is reaped here, so stop a listener this way only once.
RunResult ToolHome::stop(Listener& listener) const {
  const RunResult stopped = run({"stop", listener.session});
  EXPECT_EQ(stopped.exit_code, 0) << stopped.err;
  Watchdog watchdog(listener.child.pid(), kRunLimit);
  auto output = must(listener.child.collect_outputs(), "reading the listener's output");
  const auto status = must(listener.child.wait(), "waiting for the listener");
  if (watchdog.fired()) ADD_FAILURE() << "the listener ran past " << kRunLimit.count() << " s after the stop";
  return RunResult{platform::exit_code(status), std::move(output.stdout_bytes), std::move(output.stderr_bytes)};
}

// Leaves a session with an id but no listener, so messages sent to it stay queued until a hook
// check takes them. Waiting for the id before the stop ensures that info.json was written.
std::string ToolHome::make_session(const std::string& session) const {
  auto listener = start_listener(session, std::chrono::milliseconds(10));
  const std::string id = session_id(session);
  const RunResult ended = stop(listener);
  if (ended.exit_code != 0) throw std::runtime_error("the listener exited " + std::to_string(ended.exit_code));
  return id;
}

std::vector<std::string> ToolHome::entries(std::string_view session, std::string_view folder) const {
  std::vector<std::string> names;
  std::error_code error;
  // An error ends the loop instead of throwing, since parley may change the folder meanwhile. A
  // missing folder therefore gives an empty list, just as an empty one does.
  for (std::filesystem::directory_iterator it(session_dir(session) / std::string(folder), error), end;
       !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Zero means nothing waits in pending/, or that the folder is missing. A message may still be in
// claimed/, on its way out.
std::size_t ToolHome::pending_count(std::string_view session) const {
  std::error_code error;
  std::size_t count = 0;
  for (std::filesystem::directory_iterator it(session_dir(session) / "pending", error), end; !error && it != end;
       it.increment(error)) {
    ++count;
  }
  return count;
}

#if defined(_WIN32)
bool make_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  // Windows distinguishes links to folders from links to files, so the target must exist already
  // for the right kind to be chosen.
  const DWORD kind = std::filesystem::is_directory(target) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
  if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), kind | kUnprivileged)) return false;
  const DWORD attributes = ::GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

namespace {
bool suspend_or_resume(const platform::Child& child, bool suspend) {
  HANDLE process = ::OpenProcess(PROCESS_SUSPEND_RESUME, FALSE, child.pid());
  if (process == nullptr) return false;
  const NTSTATUS status = suspend ? NtSuspendProcess(process) : NtResumeProcess(process);
  ::CloseHandle(process);
  return NT_SUCCESS(status);
}
}  // namespace

bool freeze(const platform::Child& child) { return suspend_or_resume(child, true); }
bool thaw(const platform::Child& child) { return suspend_or_resume(child, false); }
#else
// Failure throws here, whereas the Windows version returns false.
bool make_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::filesystem::create_symlink(target, link);
  return true;
}

// SIGSTOP cannot be caught or ignored, and a stopped process still dies of SIGKILL, so a Watchdog
// works on a frozen child.
bool freeze(const platform::Child& child) { return ::kill(child.pid(), SIGSTOP) == 0; }
bool thaw(const platform::Child& child) { return ::kill(child.pid(), SIGCONT) == 0; }
#endif

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Checked before the clock, so the condition is tried at least once and once more after the
    // final sleep. With a limit of 5 ms the checks fall at about 0, 2, 4 and 6 ms.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The id goes in unescaped, which suits the hexadecimal ids of parley; a quote or backslash would
// break the JSON.
std::string payload_for(std::string_view session_id) { return "{\"session_id\":\"" + std::string(session_id) + "\"}"; }

}  // namespace parley_test
