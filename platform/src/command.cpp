/*
 * Gathers a child's settings through chainable setters and passes on to start() the modes for
 * streams left unset, the one thing in which the two spawn forms differ.
 */
#include "platform/process.hpp"

// What to start: the same on every platform; each platform's start reads it.
namespace platform {

Command::Command(std::filesystem::path program) : program_(std::move(program)) {}

Command& Command::arg(std::string value) {
  args_.push_back(std::move(value));
  return *this;
}

Command& Command::env(std::string name, std::string value) {
  // Entries are appended in call order and duplicates stay in the list, so the order decides which
  // one wins.
  env_.emplace_back(std::move(name), std::move(value));
  return *this;
}

Command& Command::stdin_mode(StreamMode mode) {
  stdin_ = mode;
  return *this;
}

Command& Command::stdout_mode(StreamMode mode) {
  stdout_ = mode;
  // A file set earlier would otherwise still win over this mode; the last of the two setters
  // called takes effect.
  stdout_file_.reset();
  return *this;
}

Command& Command::stdout_file(std::filesystem::path path) {
  stdout_file_ = std::move(path);
  return *this;
}

Command& Command::stderr_mode(StreamMode mode) {
  stderr_ = mode;
  return *this;
}

Expected<Child> Command::spawn() const { return start(StreamMode::Inherited, StreamMode::Inherited); }

Expected<Child> Command::spawn_for_output() const { return start(StreamMode::Empty, StreamMode::Piped); }

}  // namespace platform
