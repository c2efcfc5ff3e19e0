// Wall time of passing probe runs against the stand-in parley, beside the floor
// that the scenario's fixed pauses set (500 ms settle + 50 ms hand-off), and
// the probe's own CPU time (its children excluded). Prints figures only.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr double kFloorMs = 500.0 + 50.0;

struct Run {
  double wall_ms;
  double cpu_ms;
  int status;
};

// utime + stime of a zombie not yet reaped: the process's own, not its children's.
double own_cpu_ms(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::stoul(field);
    if (index == 15) {
      stime = std::stoul(field);
      break;
    }
  }
  return 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

Run run_probe(const char* probe) {
  const auto started = std::chrono::steady_clock::now();
  char* argv[] = {const_cast<char*>(probe), const_cast<char*>("--quiet"), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, probe, &actions, nullptr, argv, environ) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  siginfo_t info{};
  ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  const auto ended = std::chrono::steady_clock::now();
  const double cpu = own_cpu_ms(pid);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {std::chrono::duration<double, std::milli>(ended - started).count(), cpu,
          WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const char* probe = argc > 1 ? argv[1] : TANDEM_PROBE;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::vector<double> wall, cpu;
  int failures = 0;
  for (int round = 0; round < rounds; ++round) {
    const Run run = run_probe(probe);
    if (run.status != 0) ++failures;
    wall.push_back(run.wall_ms);
    cpu.push_back(run.cpu_ms);
  }
  const double wall_median = median(wall);
  std::printf("probe runs: %d (%d failed)\n", rounds, failures);
  std::printf("wall time, median: %.1f ms; floor of the fixed pauses: %.0f ms; ratio %.3f (goal <= 1.15)\n",
              wall_median, kFloorMs, wall_median / kFloorMs);
  // The kernel counts CPU time in clock ticks; the mean over the rounds sees below one.
  double cpu_total = 0;
  for (double value : cpu) cpu_total += value;
  std::printf("probe's own CPU time, mean: %.1f ms, in ticks of %.0f ms (goal < 20 ms)\n",
              cpu_total / static_cast<double>(rounds), 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK)));
  return 0;
}
