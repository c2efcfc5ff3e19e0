#pragma once

#include <mutex>

namespace harness {

// A mutex that remembers a failure: a guard released while an exception (a
// Failure above all) unwinds through the thread holding it sets the failed
// mark, and nothing clears it. A later taking still gets the lock and learns
// of the mark, so it can refuse to trust what the lock guards.
class MarkedMutex {
 public:
  class Guard {
   public:
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard();

    // Whether the mark was already set when this guard took the lock.
    bool found_marked() const noexcept { return found_marked_; }

   private:
    friend class MarkedMutex;
    explicit Guard(MarkedMutex& owner);

    MarkedMutex& owner_;
    int exceptions_at_lock_;
    bool found_marked_;
  };

  MarkedMutex() = default;
  MarkedMutex(const MarkedMutex&) = delete;
  MarkedMutex& operator=(const MarkedMutex&) = delete;

  // Blocks until the lock is free, marked or not.
  Guard lock() { return Guard(*this); }

 private:
  std::mutex mutex_;
  bool marked_ = false;  // touched only while mutex_ is held
};

}  // namespace harness
