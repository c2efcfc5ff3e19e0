// A small child for the process tests: what it does is chosen by its first
// argument, and it reports what it saw on stdout.
//
//   args ...           each further argument, then "\n"
//   env                each environment entry, then "\n"
//   fds                each open descriptor above 2, then "\n"
//   signals            "sigpipe=default|other mask=empty|blocked"
//   echo               copies stdin to stdout, then writes "done" to stderr
//   flood OUT ERR      OUT bytes to stdout and ERR bytes to stderr, interleaved
//   close-stdin        closes stdin, then says "closed" on stdout
//   exit N             exits with code N
//   kill-self          ends by SIGKILL
//   sleep MS           sleeps, then exits 0

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

extern char** environ;

namespace {

void write_fd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      std::_Exit(120);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void say(std::string_view bytes) { write_fd(1, bytes); }

std::string read_all_stdin() {
  std::string input;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(0, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return input;
    input.append(buffer, static_cast<std::size_t>(got));
  }
}

void flood(std::size_t out_bytes, std::size_t err_bytes) {
  const std::string out_chunk(4096, 'o');
  const std::string err_chunk(4096, 'e');
  while (out_bytes > 0 || err_bytes > 0) {
    const std::size_t out_now = std::min(out_bytes, out_chunk.size());
    const std::size_t err_now = std::min(err_bytes, err_chunk.size());
    write_fd(1, std::string_view(out_chunk).substr(0, out_now));
    write_fd(2, std::string_view(err_chunk).substr(0, err_now));
    out_bytes -= out_now;
    err_bytes -= err_now;
  }
}

void list_fds() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) std::_Exit(121);
  const int own = ::dirfd(dir);
  std::string listing;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd > 2 && fd != own) listing += std::string(entry->d_name) + "\n";
  }
  ::closedir(dir);
  say(listing);
}

void report_signals() {
  struct sigaction action {};
  ::sigaction(SIGPIPE, nullptr, &action);
  sigset_t mask;
  ::sigprocmask(SIG_BLOCK, nullptr, &mask);
  bool blocked = false;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&mask, signal) == 1) blocked = true;
  }
  say(std::string("sigpipe=") + (action.sa_handler == SIG_DFL ? "default" : "other") +
      " mask=" + (blocked ? "blocked" : "empty"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 125;
  const std::string_view mode = argv[1];
  if (mode == "args") {
    for (int i = 2; i < argc; ++i) say(std::string(argv[i]) + "\n");
  } else if (mode == "env") {
    for (char** entry = environ; *entry != nullptr; ++entry) say(std::string(*entry) + "\n");
  } else if (mode == "fds") {
    list_fds();
  } else if (mode == "signals") {
    report_signals();
  } else if (mode == "echo") {
    say(read_all_stdin());
    write_fd(2, "done");
  } else if (mode == "flood" && argc == 4) {
    flood(std::strtoull(argv[2], nullptr, 10), std::strtoull(argv[3], nullptr, 10));
  } else if (mode == "close-stdin") {
    ::close(0);
    say("closed\n");
  } else if (mode == "exit" && argc == 3) {
    return std::atoi(argv[2]);
  } else if (mode == "kill-self") {
    ::kill(::getpid(), SIGKILL);
  } else if (mode == "sleep" && argc == 3) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
  } else {
    return 125;
  }
  return 0;
}
