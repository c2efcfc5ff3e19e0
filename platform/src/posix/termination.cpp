#include "platform/termination.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "held_children.hpp"
#include "teardown_registry.hpp"

namespace platform {

namespace {

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

[[noreturn]] void tear_down_and_die(int number) {
  detail::teardown_decided().lock();

  // Held until the process dies: no child starts, is reaped or is signalled
  // after this, so each pid in the table names a child of ours.
  auto& children = detail::held_children();
  children.lock.lock();
  for (const pid_t pid : children.pids) ::kill(pid, SIGKILL);
  for (const pid_t pid : children.pids) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }

  // The processes that used these folders are gone, so nothing writes into
  // them while they are removed.
  auto& held = detail::registered_folders();
  held.lock.lock();
  for (const auto& path : held.paths) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }

  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(number, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::raise(number);  // pending on this thread until unblocked
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::_exit(128 + number);  // not reached: the default action ends the process
}

void wait_for_termination(sigset_t awaited) {
  int number = 0;
  while (::sigwait(&awaited, &number) != 0) {
  }
  tear_down_and_die(number);
}

}  // namespace

Expected<void> tear_down_on_termination_signals() {
  sigset_t awaited;
  sigemptyset(&awaited);
  for (const int number : kTerminationSignals) {
    struct sigaction current {};
    if (::sigaction(number, nullptr, &current) != 0) return unexpected(Error::from_errno(errno));
    const bool ignored = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
    if (!ignored) sigaddset(&awaited, number);
  }

  sigset_t previous;
  if (const int rc = ::pthread_sigmask(SIG_BLOCK, &awaited, &previous)) return unexpected(Error::from_errno(rc));
  try {
    std::thread(wait_for_termination, awaited).detach();
  } catch (const std::system_error& error) {
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return unexpected(Error::from_errno(error.code().value()));
  }
  // Without the handler an exit could race a teardown; the teardown itself
  // works all the same.
  (void)std::atexit(detail::hold_off_teardown);
  return {};
}

}  // namespace platform
