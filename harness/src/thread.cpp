/*
 * Runs a thread's body under its name and capture, and turns the way it ended into an outcome that
 * the joining thread reads. The worker stores the outcome in a ThreadState, and JoinHandle reads
 * it after the join.
 */
#include "harness/thread.hpp"

#include <atomic>
#include <exception>

#include "harness/failure.hpp"
#include "platform/thread.hpp"

namespace harness {

namespace {

thread_local std::optional<std::string> t_thread_name;

}  // namespace

namespace detail {

struct ThreadState {
  // Starts as Returned, so only the failure paths have to store a value.
  std::atomic<ThreadOutcome> outcome{ThreadOutcome::Returned};
};

std::shared_ptr<ThreadState> make_thread_state() { return std::make_shared<ThreadState>(); }

void run_thread_body(ThreadState& state, std::optional<std::string> name, std::shared_ptr<Capture> capture,
                     void (*invoke)(void*), void* body) noexcept {
  // Must precede the next line, which moves the name away.
  if (name) platform::set_current_thread_name(*name);
  t_thread_name = std::move(name);
  // Declared outside the try block so that the capture is still in place when the handlers write
  // their reports.
  CaptureScope scope(std::move(capture));
  try {
    invoke(body);
  } catch (const Failure&) {
    // Its report was written when it was raised.
    state.outcome = ThreadOutcome::Failed;
  } catch (const std::exception& error) {
    write_output(failure_report(uncaught_exception_message(error), std::source_location::current()));
    state.outcome = ThreadOutcome::Failed;
  } catch (...) {
    write_output(failure_report("uncaught exception of unknown type", std::source_location::current()));
    state.outcome = ThreadOutcome::Failed;
  }
}

ThreadOutcome outcome_of(const ThreadState& state) noexcept { return state.outcome.load(); }

platform::Error thread_start_error(const std::system_error& error) {
  return platform::Error::from_errno(error.code().value());
}

}  // namespace detail

const std::optional<std::string>& current_thread_name() noexcept { return t_thread_name; }

JoinHandle& JoinHandle::operator=(JoinHandle&& other) noexcept {
  if (this != &other) {
    // Assigning over a joinable std::thread would terminate the process, so the old thread is left
    // to run on its own.
    if (thread_.joinable()) thread_.detach();
    thread_ = std::move(other.thread_);
    state_ = std::move(other.state_);
  }
  return *this;
}

JoinHandle::~JoinHandle() {
  if (thread_.joinable()) thread_.detach();
}

ThreadOutcome JoinHandle::join() {
  // Joining first ensures the body has stored its final outcome. A second call throws here, as the
  // thread is no longer joinable.
  thread_.join();
  return detail::outcome_of(*state_);
}

}  // namespace harness
