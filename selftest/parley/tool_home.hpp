#pragma once

// A throw-away home for driving the stand-in parley in tests: HOME and
// KIV_HOME point into a fresh temporary folder, and every run gets them.

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process.hpp"
#include "platform/temp_dir.hpp"

namespace parley_test {

using Env = std::vector<std::pair<std::string, std::string>>;

struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// A listener started by a test; killed if the test leaves early, and waited
// for, so that a failed test leaves no process behind, nor one that still
// holds the test's folders (which Windows would then not remove).
struct Listener {
  std::string session;
  platform::Child child;

  Listener(std::string session, platform::Child child) : session(std::move(session)), child(std::move(child)) {}
  Listener(Listener&&) = default;
  ~Listener() {
    if (child.kill()) (void)child.wait();
  }
};

class ToolHome {
 public:
  ToolHome();

  const std::filesystem::path& root() const noexcept { return temp_.path(); }
  std::filesystem::path home() const { return root() / "home"; }
  std::filesystem::path state() const { return home() / ".kiv"; }
  std::filesystem::path room() const { return state() / "parleyroom"; }
  std::filesystem::path session_dir(std::string_view session) const { return room() / std::string(session); }

  // parley with these arguments and this home's HOME and KIV_HOME, then `env`.
  platform::Command command(const std::vector<std::string>& args, const Env& env = {}) const;

  // /bin/sh running `script` with parley as $0 and `args` as $1...: for what
  // a Command cannot set up itself (a closed stream, a resource limit). POSIX
  // only: on Windows it throws.
  platform::Command shell(const std::string& script, const std::vector<std::string>& args, const Env& env = {}) const;

  // Runs parley to its end with `input` on its standard input.
  RunResult run(const std::vector<std::string>& args, std::string_view input = {}, const Env& env = {}) const;

  // Runs the command to its end with `input` on its standard input. A child
  // that stops reading early is no error: what it read is its business.
  static RunResult run_command(const platform::Command& command, std::string_view input);

  // A session made by a listener that is then stopped; returns its id.
  std::string make_session(const std::string& session) const;

  // "poll <session> listen --setup --pulse-interval <pulse>", output piped.
  Listener start_listener(const std::string& session, std::chrono::milliseconds pulse, const Env& env = {}) const;

  // Waits up to `limit` for the session's info.json and returns its "session_id".
  std::string session_id(std::string_view session, std::chrono::milliseconds limit = std::chrono::seconds(2)) const;

  // "send <session> tester" with the body and a "\n"; throws unless it exits 0.
  void send(const std::string& session, std::string_view body) const;

  // The hook check's standard output; fails the test unless it exits 0.
  std::string hook_check(const std::string& payload, const Env& env = {}) const;

  // Runs "stop", then reads the listener's output to its end and waits for it.
  RunResult stop(Listener& listener) const;

  // The files left in the session's pending/ folder.
  std::size_t pending_count(std::string_view session) const;

  // The names in one of the session's folders, sorted; none when it is missing.
  std::vector<std::string> entries(std::string_view session, std::string_view folder) const;

 private:
  platform::TempDir temp_;
};

// Makes `link` a symbolic link to `target`; false where no link can be made
// (on Windows without the right to make one, and under Wine, whose
// CreateSymbolicLinkW answers yes and makes nothing).
bool make_link(const std::filesystem::path& target, const std::filesystem::path& link);

// Stops the process from running until thaw(), and lets it run again:
// SIGSTOP and SIGCONT, on Windows every thread suspended and resumed.
bool freeze(const platform::Child& child);
bool thaw(const platform::Child& child);

// Command::spawn and spawn_for_output, tried again when Wine fails a start
// with ERROR_INTERNAL_ERROR, as it now and then does under load: the new
// process died while Wine set it up, before any of its own code ran.
platform::Expected<platform::Child> spawn(const platform::Command& command);
platform::Expected<platform::Child> spawn_for_output(const platform::Command& command);

// Polls `done` every few milliseconds until it holds or `limit` passes.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit);

// The payload a hook host hands to the hook check.
std::string payload_for(std::string_view session_id);

}  // namespace parley_test
