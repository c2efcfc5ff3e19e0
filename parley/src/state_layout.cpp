/*
 * Decides which names may become path components and where the state folder lies.
 */
#include "parley/src/state_layout.hpp"

#include <optional>
#include <string>

#include "parley/src/process.hpp"
#include "parley/src/utf8_path.hpp"

namespace parley {

namespace {

// Explicit ranges keep the locale out of it; bytes of non-ASCII UTF-8 fail.
bool is_name_char(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

// An empty HOME would otherwise give the relative path ".kiv", which depends on the current
// directory.
std::optional<std::string> non_empty_env(const char* name) {
  auto value = environment_value(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

}  // namespace

bool is_safe_name(std::string_view name) noexcept {
  if (name.empty() || name.size() > kMaxNameLength || name == "." || name == ".." || name.front() == '-') {
    return false;
  }
  for (const char c : name) {
    if (!is_name_char(c)) return false;
  }
  return true;
}

platform::Expected<std::filesystem::path> state_root() {
  // KIV_HOME is used as it stands, while HOME gets a subfolder: /home/u gives /home/u/.kiv.
  if (const auto kiv_home = non_empty_env("KIV_HOME")) return path_from_utf8(*kiv_home);
  if (const auto home = non_empty_env("HOME")) return path_from_utf8(*home) / ".kiv";
  return platform::unexpected(
      platform::Error::custom(platform::ErrorKind::InvalidInput, "neither KIV_HOME nor HOME is set; no state folder"));
}

}  // namespace parley
