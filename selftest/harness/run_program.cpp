/*
 * Runs a program as a child process and gathers its exit status and both output streams. Spawn
 * file actions give the child an empty stdin and connect its outputs to two pipes, or its stdout
 * to a file. The parent closes its own write ends, drains both pipes to their end and only then
 * waits, because a child blocked on a full pipe would never exit.
 */
#include "run_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "platform/fd.hpp"
#include "support/pipe.hpp"

extern char** environ;

namespace selftest {

namespace {

// Reads both pipes at once, so neither fills up while we wait on the other.
void drain(platform::UniqueFd& out_fd, std::string& out, platform::UniqueFd& err_fd, std::string& err) {
  char buffer[4096];
  while (out_fd || err_fd) {
    // poll ignores an entry with a negative descriptor, so a finished pipe can keep its place in
    // the array.
    pollfd fds[2] = {{out_fd.get(), POLLIN, 0}, {err_fd.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      platform::UniqueFd& fd = i == 0 ? out_fd : err_fd;
      const auto got = platform::read_some(fd, buffer);
      // End of file and a read error both finish this pipe; the loop goes on until the other is
      // finished too.
      if (!got || *got == 0) {
        fd.reset();
      } else {
        (i == 0 ? out : err).append(buffer, *got);
      }
    }
  }
}

}  // namespace

ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                       const std::optional<std::string>& stdout_path) {
  selftest::Pipe out = make_pipe();
  selftest::Pipe err = make_pipe();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (stdout_path) {
    // Nothing writes to the `out` pipe in this case, so run.out stays empty.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdout_path->c_str(), O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out.write_end.get(), STDOUT_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, err.write_end.get(), STDERR_FILENO);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);

  // While the parent held a write end, the reads would never see end of file and drain would not
  // return.
  out.write_end.reset();
  err.write_end.reset();
  ProgramRun run;
  drain(out.read_end, run.out, err.read_end, run.err);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace selftest
