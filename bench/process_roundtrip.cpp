// One start-and-collect of a trivial child through the process layer, beside
// the same round trip written inline with posix_spawn and waitpid, so the
// layer's own overhead shows as the ratio of the two medians.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/process.hpp"

extern char** environ;

namespace {

constexpr const char* kTrivialChild = "/bin/true";

void drain(int fd) {
  char buffer[4096];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
}

void layer_round_trip(benchmark::State& state) {
  for (auto _ : state) {
    auto child = platform::Command(kTrivialChild).spawn_for_output();
    if (!child) {
      state.SkipWithError(child.error().description().c_str());
      return;
    }
    auto done = child->run_to_completion();
    benchmark::DoNotOptimize(done);
  }
}

// The same work by hand: stdin from /dev/null, stdout and stderr piped and
// read to their ends, then waitpid.
void inline_round_trip(benchmark::State& state) {
  for (auto _ : state) {
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
      state.SkipWithError("pipe2 failed");
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    char* argv[] = {const_cast<char*>(kTrivialChild), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, kTrivialChild, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (rc == 0) {
      drain(out[0]);
      drain(err[0]);
      int raw = 0;
      ::waitpid(pid, &raw, 0);
      benchmark::DoNotOptimize(raw);
    }
    ::close(out[0]);
    ::close(err[0]);
    if (rc != 0) {
      state.SkipWithError("posix_spawn failed");
      return;
    }
  }
}

BENCHMARK(layer_round_trip)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(inline_round_trip)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

// The console report, keeping each benchmark's median for the ratio.
class MedianKeeper : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MedianKeeper reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto layer = reporter.medians.find("layer_round_trip");
  const auto by_hand = reporter.medians.find("inline_round_trip");
  if (layer != reporter.medians.end() && by_hand != reporter.medians.end() && by_hand->second > 0) {
    std::printf("\nmedian round trip: layer %.1f us, inline %.1f us, ratio %.3f (goal: at most 1.2)\n", layer->second,
                by_hand->second, layer->second / by_hand->second);
  }
  return 0;
}
