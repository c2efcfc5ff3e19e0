#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/expected.hpp"

namespace parley {

inline constexpr std::chrono::milliseconds kDefaultPulse{100};
inline constexpr std::chrono::milliseconds kMaxPulse{3'600'000};

struct HelpRequest {};

// parley poll <session> listen [--setup] [--pulse-interval MS]
struct ListenRequest {
  std::string session;
  bool setup = false;
  std::chrono::milliseconds pulse = kDefaultPulse;
};

// parley send <session> <sender>
struct SendRequest {
  std::string session;
  std::string sender;
};

// parley hook-check
struct HookCheckRequest {};

// parley stop <session>
struct StopRequest {
  std::string session;
};

using Request = std::variant<HelpRequest, ListenRequest, SendRequest, HookCheckRequest, StopRequest>;

// The arguments after the program name. An error is a usage error whose
// message is one line.
platform::Expected<Request> parse_command_line(std::span<const std::string_view> args);

// What `parley --help` prints.
std::string_view help_text() noexcept;

}  // namespace parley
