#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "platform/expected.hpp"
#include "platform/fd.hpp"

namespace harness {

// Where the report goes. Remembers the first write error and drops all output
// after it, so that a report to a full disk fails once and cleanly.
class Console {
 public:
  // Writes straight to standard output (unbuffered, so a line is out before a
  // test starts), as text: a console shows the characters.
  static platform::Expected<Console> standard_output();
  // Collects the text in memory.
  Console() = default;

  void write(std::string_view text);

  // Does it show colour escape sequences (a terminal, a console taking them)?
  bool shows_colour() const noexcept;
  const std::optional<platform::Error>& error() const noexcept { return error_; }
  const std::string& collected() const noexcept { return collected_; }

 private:
  explicit Console(platform::UniqueFd fd) noexcept : fd_(std::move(fd)) {}

  platform::UniqueFd fd_;
  std::string collected_;
  std::optional<platform::Error> error_;
};

}  // namespace harness
