#include "state_layout.hpp"

#include <cstdlib>

namespace parley {

namespace {

bool is_name_char(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

const char* non_empty_env(const char* name) noexcept {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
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
  if (const char* kiv_home = non_empty_env("KIV_HOME")) return std::filesystem::path(kiv_home);
  if (const char* home = non_empty_env("HOME")) return std::filesystem::path(home) / ".kiv";
  return platform::unexpected(platform::Error::custom(
      platform::ErrorKind::InvalidInput, "neither KIV_HOME nor HOME is set; no state folder"));
}

}  // namespace parley
