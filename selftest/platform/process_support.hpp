#pragma once

// What the process tests share: the child tool, a run to completion, and a
// look at processes and resources that the platform layer does not offer.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.hpp"

#if defined(_WIN32)
#include "support/windows.hpp"
#else
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <set>
#endif

namespace selftest {

inline const std::filesystem::path kTool = CHILD_TOOL_PATH;

inline platform::Command tool(std::vector<std::string> args) {
  platform::Command command(kTool);
  for (auto& value : args) command.arg(std::move(value));
  return command;
}

struct Finished {
  platform::ExitStatus status;
  std::string out;
  std::string err;
};

inline Finished finish(platform::Child& child, std::string_view input = {}) {
  auto done = child.run_to_completion(input);
  if (!done) {
    ADD_FAILURE() << "step " << static_cast<int>(done.error().step) << ": " << done.error().error.description();
    return {};
  }
  return {done->status, done->stdout_bytes, done->stderr_bytes};
}

inline Finished run(const platform::Command& command) {
  auto child = command.spawn_for_output();
  if (!child) {
    ADD_FAILURE() << child.error().description();
    return {};
  }
  return finish(*child);
}

#if defined(_WIN32)

// What this process holds that a start could leave behind: its handles.
inline DWORD held_resources() { return windows::handle_count(); }

// Windows has no SIGPIPE: a write to a pipe nobody reads fails anyway.
class IgnoredSigpipe {
 public:
  IgnoredSigpipe() noexcept {}
};

// Blocks until the process has ended, leaving its handle's state alone.
inline void await_end_behind_the_handle(platform::ProcessId pid) {
  ASSERT_TRUE(windows::ProcessById(pid).ended_within(INFINITE));
}

inline bool is_running(platform::ProcessId pid) {
  windows::ProcessById process(pid);
  return process.found() && !process.ended_within(0);
}

inline void end_process(platform::ProcessId pid) { windows::ProcessById(pid).terminate(); }

#else

inline std::set<int> open_fds() {
  std::set<int> fds;
  DIR* dir = ::opendir("/proc/self/fd");
  const int own = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != own) fds.insert(std::atoi(entry->d_name));
  }
  ::closedir(dir);
  return fds;
}

inline bool has_unreaped_child() {
  int raw = 0;
  return ::waitpid(-1, &raw, WNOHANG) != -1 || errno != ECHILD;
}

// What this process holds that a start could leave behind: its descriptors
// and unreaped children.
struct Resources {
  std::set<int> fds;
  bool unreaped_child;
  bool operator==(const Resources&) const = default;
};

inline Resources held_resources() { return {open_fds(), has_unreaped_child()}; }

// A write to a pipe nobody reads fails with EPIPE instead of ending us, as the
// harness's start routine arranges for the probe.
class IgnoredSigpipe {
 public:
  IgnoredSigpipe() { previous_ = std::signal(SIGPIPE, SIG_IGN); }
  IgnoredSigpipe(const IgnoredSigpipe&) = delete;
  IgnoredSigpipe& operator=(const IgnoredSigpipe&) = delete;
  ~IgnoredSigpipe() { std::signal(SIGPIPE, previous_); }

 private:
  void (*previous_)(int);
};

// Blocks until the process has ended, leaving it unreaped.
inline void await_end_behind_the_handle(platform::ProcessId pid) {
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
}

inline bool is_running(platform::ProcessId pid) {
  int raw = 0;
  return ::waitpid(pid, &raw, WNOHANG) == 0;
}

inline void end_process(platform::ProcessId pid) {
  int raw = 0;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &raw, 0);
}

#endif

}  // namespace selftest
