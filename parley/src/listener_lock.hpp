#pragma once

#include <optional>

#include "parley/src/folder.hpp"
#include "platform/expected.hpp"
#include "parley/src/session.hpp"

namespace parley {

// The lock on the session's listener.lock. The listener holds it for its
// whole life; the system drops it when the process ends, however it ends, so
// whoever takes it next knows no listener runs. Released on destruction.
class ListenerLock {
 public:
  // Empty when someone else holds it. With Missing::Fail a session without a
  // lock file is NotFound: no listener ever ran there.
  static platform::Expected<std::optional<ListenerLock>> try_take(const Session& session, Missing missing);

 private:
  explicit ListenerLock(File file) noexcept : file_(std::move(file)) {}

  File file_;
};

}  // namespace parley
