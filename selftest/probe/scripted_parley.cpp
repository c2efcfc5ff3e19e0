// A parley for the probe's outcome tests: SCRIPTED_PARLEY_CASE picks how it
// behaves, SCRIPTED_PARLEY_LOG names a folder where each run notes what it did.
// State lives in KIV_HOME: "sent" holds the body, "stop" asks the listener to go.
// Built for Windows too, where the probe cannot read a Linux program's output.

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

using namespace std::string_literals;

namespace fs = std::filesystem;

namespace {

// An unset variable reads as empty text, because a std::string must not be built from a null
// pointer.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

const std::string g_case = env("SCRIPTED_PARLEY_CASE");

bool is_case(std::string_view name) { return g_case == name; }

int own_pid() {
#if defined(_WIN32)
  return ::_getpid();
#else
  return ::getpid();
#endif
}

// One line per run, ending in the run's pid.
void note(const std::string& line) {
  const std::string folder = env("SCRIPTED_PARLEY_LOG");
  if (folder.empty()) return;
  std::ofstream(fs::path(folder) / "runs", std::ios::app) << line << " pid=" << own_pid() << "\n";
}

// How the run started: its signal mask, and the dispositions of the signals
// the probe tears down on. Windows has neither.
std::string signal_state() {
#if defined(_WIN32)
  return "mask=none signals=none";
#else
  sigset_t blocked;
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  bool empty = true;
  for (int number = 1; number < NSIG; ++number) empty = empty && sigismember(&blocked, number) != 1;
  bool defaults = true;
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    sigaction(number, nullptr, &action);
    defaults = defaults && action.sa_handler == SIG_DFL;
  }
  return std::string("mask=") + (empty ? "empty" : "blocked") + " signals=" + (defaults ? "default" : "changed");
#endif
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The path of this program as the system started it.
std::string own_path() {
#if defined(_WIN32)
  char path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, length);
#else
  return fs::read_symlink("/proc/self/exe").string();
#endif
}

// The parley that the home's settings.json names, as the agent host reads it.
std::string parley_setting() {
  const std::string settings = read_file(fs::path(env("HOME")) / ".claude" / "settings.json");
  const std::string key = "\"PARLEY\":\"";
  const auto start = settings.find(key);
  if (start == std::string::npos) return "<none>";
  const auto end = settings.find('"', start + key.size());
  return settings.substr(start + key.size(), end - start - key.size());
}

void write_file(const fs::path& path, std::string_view bytes) {
  fs::path partial = path;
  partial += ".partial";
  std::ofstream(partial, std::ios::binary) << bytes;
  fs::rename(partial, path);
}

std::string info_json() {
  if (is_case("info_invalid_utf8")) return "{\"session_id\":\"\xff\"}";
  if (is_case("info_array")) return "[]";
  if (is_case("info_string")) return "\"scripted-id\"";
  if (is_case("info_number")) return "{\"session_id\":5}";
  if (is_case("info_null")) return "{\"session_id\":null}";
  if (is_case("info_trailing")) return "{\"session_id\":\"scripted-id\"} x";
  if (is_case("info_empty_id")) return "{\"session_id\":\"\"}";
  if (is_case("info_huge_number")) return "{\"session_id\":\"scripted-id\",\n\"n\":1e999}";
  if (is_case("info_nul")) return "{\"session_id\":\"x\"}\0 trailing"s;
  if (is_case("info_bom")) return "\xEF\xBB\xBF{\"session_id\":\"scripted-id\"}";
  if (is_case("info_nul_id")) return "{\"session_id\":\"a\\u0000b\"}";
  return " {\"other\":[1,2],\"session_id\":\"scripted-id\"}\n";
}

// What the listener prints for the body, as the case says.
std::string stream_lines(const std::string& body) {
  if (is_case("two_lines")) return body + "\n" + body + "\n";
  if (is_case("prefix")) return "delivered: " + body + "\n";
  if (is_case("crlf")) return body + "\r\n";
  if (is_case("no_final_newline")) return body;
  return body + "\n";
}

bool listener_delivers() { return !(is_case("hook_once") || is_case("neither") || is_case("after_watch")); }

void print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Output to a pipe is buffered in blocks. Without the flush a line would stay unseen while the
  // listener runs, and would be lost if it were killed, as with "ignores_stop".
  std::fflush(stdout);
}

int listen(const fs::path& kiv, const std::string& session) {
  note("listener " + signal_state() + " setting=" + parley_setting() + " self=" + own_path());
  if (!is_case("info_absent")) {
    const fs::path folder = kiv / "parleyroom" / session;
    fs::create_directories(folder);
    write_file(folder / "info.json", info_json());
  }
  bool delivered = false;
  for (;;) {
    const bool sent = fs::exists(kiv / "sent");
    const bool stop = fs::exists(kiv / "stop");
    if (sent && !delivered && (listener_delivers() || (stop && is_case("after_watch")))) {
      print(stream_lines(read_file(kiv / "sent")));
      delivered = true;
      if (is_case("exits_early")) return 0;
    }
    if (stop && !is_case("ignores_stop")) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int send(const fs::path& kiv) {
  note("send");
  std::string body(std::istreambuf_iterator<char>(std::cin), {});
  // Leaves before "sent" is written, so the listener has nothing to deliver.
  if (is_case("send_fails")) {
    std::fputs("send broke: \xff\xfe!", stderr);
    return 3;
  }
  // Drops one final line feed: "abc\n" is stored as "abc", and the printing side adds whatever
  // ending the case asks for.
  if (!body.empty() && body.back() == '\n') body.pop_back();
  fs::create_directories(kiv);
  write_file(kiv / "sent", body);
  return 0;
}

int hook_check(const fs::path& kiv) {
  const std::string payload(std::istreambuf_iterator<char>(std::cin), {});
  // Noted before the case is looked at, so a failing hook check is in the log as well.
  note("hook-check id=[" + env("PARLEY_SESSION_ID") + "] payload=[" + payload + "]");
  if (is_case("hook_fails")) return 1;
  if ((is_case("hook_once") || is_case("both")) && fs::exists(kiv / "sent")) {
    print(read_file(kiv / "sent") + "\n");
  }
  return 0;
}

int stop(const fs::path& kiv) {
  note("stop");
  // The file is empty because only its existence is tested.
  write_file(kiv / "stop", "");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // The bytes as they are, with no "\r" put before a "\n".
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
#endif
  const fs::path kiv = env("KIV_HOME");
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "poll" && argc > 2) return listen(kiv, argv[2]);
  if (command == "send") return send(kiv);
  if (command == "hook-check") return hook_check(kiv);
  if (command == "stop") return stop(kiv);
  std::fputs("scripted parley: unknown command\n", stderr);
  return 2;
}
