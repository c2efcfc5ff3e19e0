#include "runner.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "harness/capture.hpp"
#include "harness/failure.hpp"
#include "harness/thread.hpp"
#include "time_limits.hpp"

namespace harness {

namespace {

using Clock = std::chrono::steady_clock;

// Indices of tests whose bodies have ended, handed from the workers to the
// main thread.
class Completions {
 public:
  void post(std::size_t index) {
    {
      std::lock_guard lock(mutex_);
      done_.push_back(index);
    }
    ready_.notify_one();
  }

  std::size_t take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !done_.empty(); });
    const std::size_t index = done_.front();
    done_.pop_front();
    return index;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::size_t> done_;
};

// What a worker leaves of its test. Written by the worker before it posts the
// completion, read by the main thread after taking it.
struct RunState {
  std::optional<std::string> failure_message;
  std::chrono::nanoseconds exec_time{0};
};

struct Running {
  JoinHandle thread;
  std::shared_ptr<Capture> capture;
  std::shared_ptr<RunState> state;
};

// Posts the completion however the body ends, an escaping exception included;
// the thread start records that one as a failure.
class PostOnExit {
 public:
  PostOnExit(std::shared_ptr<Completions> completions, std::shared_ptr<RunState> state, std::size_t index)
      : completions_(std::move(completions)), state_(std::move(state)), index_(index) {}
  ~PostOnExit() {
    state_->exec_time = Clock::now() - started_;
    completions_->post(index_);
  }
  PostOnExit(const PostOnExit&) = delete;
  PostOnExit& operator=(const PostOnExit&) = delete;

 private:
  std::shared_ptr<Completions> completions_;
  std::shared_ptr<RunState> state_;
  std::size_t index_;
  Clock::time_point started_ = Clock::now();
};

std::string wrong_failure_note(std::string_view message, std::string_view expected) {
  return "failure message did not contain the expected text\n      failure message: \"" + std::string(message) +
         "\"\n expected substring: \"" + std::string(expected) + "\"";
}

// How the body ended, given the text it failed with when it did, with an
// expected failure honoured.
TestResult judged(const ExpectedFailure& expected, const std::optional<std::string>& failure) {
  if (expected.mode == ExpectFailure::No) {
    if (failure) return Failed{*failure, ""};
    return Passed{};
  }
  if (!failure) return Failed{"", "test did not fail as expected"};
  if (expected.mode == ExpectFailure::WithMessage && failure->find(expected.message) == std::string::npos) {
    return Failed{*failure, wrong_failure_note(*failure, expected.message)};
  }
  return Passed{};
}

class Runner {
 public:
  Runner(const Selection& selection, const RunSettings& settings, Formatter& formatter, const Console& console)
      : tests_(selection.tests),
        settings_(settings),
        formatter_(formatter),
        console_(console),
        running_(tests_.size()) {
    summary_.filtered_out = selection.filtered_out;
  }

  SuiteFinished run() {
    const auto started = Clock::now();
    formatter_.suite_started(tests_.size());
    std::size_t next = 0;
    std::size_t active = 0;
    while (true) {
      while (!stopped() && active < settings_.threads && next < tests_.size()) {
        if (start(next++)) ++active;
      }
      if (active == 0) break;
      finish(completions_->take());
      --active;
    }
    summary_.exec_time = Clock::now() - started;
    formatter_.suite_finished(summary_);
    return summary_;
  }

 private:
  bool stopped() const { return console_.error() || (settings_.fail_fast && summary_.failed > 0); }

  // Starts the test at `index`; false when it needs no thread (ignored, or
  // only built) and is already reported.
  bool start(std::size_t index) {
    const SelectedTest& test = tests_[index];
    const TestRecord& record = *test.record;
    formatter_.test_started(record);

    if (test.ignored || !mode_word(record).empty()) {
      TestFinished finished;
      finished.record = &record;
      if (test.ignored) finished.result = Ignored{std::string(record.ignore_message.value_or(""))};
      report(finished);
      return false;
    }

    auto capture = settings_.capture ? std::make_shared<Capture>() : nullptr;
    auto state = std::make_shared<RunState>();
    auto body = [function = record.function, completions = completions_, state, index] {
      PostOnExit post(completions, state, index);
      try {
        const Outcome outcome = function();
        if (!outcome.passed()) {
          write_output(outcome.failure_message() + "\n");
          state->failure_message = outcome.failure_message();
        }
      } catch (const Failure& failure) {
        // Its report is in the capture already; keep the message for an
        // expected failure that names a text.
        state->failure_message = failure.message;
      } catch (const std::exception& error) {
        // The thread's boundary reports it; the message is kept for the result.
        state->failure_message = uncaught_exception_message(error);
        throw;
      }
    };
    auto thread = spawn_thread_with_capture(std::string(record.name), capture, std::move(body));
    if (!thread) fail_unexpected(thread.error());
    running_[index] = Running{std::move(*thread), std::move(capture), std::move(state)};
    return true;
  }

  void finish(std::size_t index) {
    Running running = std::move(*running_[index]);
    running_[index].reset();
    // The body has ended; the thread is only leaving.
    const bool thread_failed = running.thread.join() == ThreadOutcome::Failed;

    TestFinished finished;
    finished.record = tests_[index].record;
    finished.exec_time = running.state->exec_time;
    if (running.capture) finished.output = running.capture->contents();
    // A failure without a message of its own (an exception of unknown type)
    // is known by what it left in the capture.
    std::optional<std::string> failure = running.state->failure_message;
    if (!failure && thread_failed) failure = finished.output;
    finished.result = judged(finished.record->expected_failure, failure);

    if (settings_.time_verdicts) {
      finished.time_verdict = time_verdict(finished.record->kind, finished.exec_time);
      if (settings_.ensure_time && finished.time_verdict == TimeVerdict::Critical &&
          std::holds_alternative<Passed>(finished.result)) {
        finished.result = TimedOut{failure.value_or("")};
      }
    }
    report(finished);
  }

  void report(const TestFinished& finished) {
    std::visit(Overloaded{
                   [&](const Passed&) { ++summary_.passed; },
                   [&](const Failed&) { ++summary_.failed; },
                   [&](const Ignored&) { ++summary_.ignored; },
                   [&](const TimedOut&) { ++summary_.failed; },
               },
               finished.result);
    formatter_.test_finished(finished);
  }

  const std::vector<SelectedTest>& tests_;
  const RunSettings& settings_;
  Formatter& formatter_;
  const Console& console_;
  std::shared_ptr<Completions> completions_ = std::make_shared<Completions>();
  std::vector<std::optional<Running>> running_;
  SuiteFinished summary_;
};

}  // namespace

SuiteFinished run_tests(const Selection& selection, const RunSettings& settings, Formatter& formatter,
                        const Console& console) {
  return Runner(selection, settings, formatter, console).run();
}

}  // namespace harness
