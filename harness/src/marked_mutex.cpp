#include "harness/marked_mutex.hpp"

#include <exception>

namespace harness {

MarkedMutex::Guard::Guard(MarkedMutex& owner) : owner_(owner) {
  owner_.mutex_.lock();
  // Counted after the taking: a lock taken by a destructor that runs during an
  // unwinding and released before it ends must not mark.
  exceptions_at_lock_ = std::uncaught_exceptions();
  found_marked_ = owner_.marked_;
}

MarkedMutex::Guard::~Guard() {
  if (std::uncaught_exceptions() > exceptions_at_lock_) owner_.marked_ = true;
  owner_.mutex_.unlock();
}

}  // namespace harness
