/*
 * Checks which ways of releasing a harness::MarkedMutex leave a mark behind. An exception that
 * passes through the scope of the guard marks it, while an ordinary release, an exception handled
 * inside the hold, or a lock taken within an unwinding destructor does not. Each test makes a
 * fresh mutex, stages one such release, then takes the lock again and asks the new guard what it
 * found.
 */
#include "harness/marked_mutex.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

// The guard is a temporary that dies with this statement, so the lock is free again on return and
// a test can ask twice.
bool next_taking_finds_mark(harness::MarkedMutex& mutex) { return mutex.lock().found_marked(); }

TEST(MarkedMutex, OrdinaryReleaseLeavesNoMark) {
  harness::MarkedMutex mutex;
  { auto guard = mutex.lock(); }
  EXPECT_FALSE(next_taking_finds_mark(mutex));
}

TEST(MarkedMutex, UnwindingThroughTheHolderMarksForGood) {
  harness::MarkedMutex mutex;
  try {
    auto guard = mutex.lock();
    throw std::runtime_error("step failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(next_taking_finds_mark(mutex));
  EXPECT_TRUE(next_taking_finds_mark(mutex)) << "nothing clears the mark";
}

TEST(MarkedMutex, ExceptionCaughtInsideTheHoldLeavesNoMark) {
  harness::MarkedMutex mutex;
  {
    auto guard = mutex.lock();
    try {
      throw std::runtime_error("handled");
    } catch (const std::runtime_error&) {
    }
  }
  EXPECT_FALSE(next_taking_finds_mark(mutex));
}

// A destructor that runs during an unwinding may take and release the lock
// normally; only an unwinding that passes the guard itself marks.
struct TakesLockWhenDestroyed {
  harness::MarkedMutex& mutex;
  ~TakesLockWhenDestroyed() { auto guard = mutex.lock(); }
};

TEST(MarkedMutex, TakingInsideAnUnwindingDestructorLeavesNoMark) {
  harness::MarkedMutex mutex;
  try {
    TakesLockWhenDestroyed taker{mutex};
    throw std::runtime_error("unrelated failure");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(next_taking_finds_mark(mutex));
}

TEST(MarkedMutex, MarkSetOnOneThreadIsSeenOnAnother) {
  harness::MarkedMutex mutex;
  std::thread holder([&mutex] {
    try {
      auto guard = mutex.lock();
      throw std::runtime_error("failed while holding");
    } catch (const std::runtime_error&) {
    }
  });
  // Joining first makes sure the holder has released; otherwise the check could take the lock
  // before the failure happened.
  holder.join();
  EXPECT_TRUE(next_taking_finds_mark(mutex));
}

}  // namespace
