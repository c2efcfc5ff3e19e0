#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#if defined(_WIN32)
#include "support/windows.hpp"
#endif

namespace selftest {

// Sets one environment variable for a scope and puts back what stood there
// before (or its absence). Not for tests that run threads while it lives. On
// Windows it sets the process's own environment, which children and
// GetTempPathW read (the C runtime's copy is left alone).
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    previous_ = get(name_);
    set(name_, value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() { set(name_, previous_); }

 private:
#if defined(_WIN32)
  static std::optional<std::string> get(const std::string& name) { return windows::get_env(name); }
  static void set(const std::string& name, const std::optional<std::string>& value) { windows::set_env(name, value); }
#else
  static std::optional<std::string> get(const std::string& name) {
    const char* old = std::getenv(name.c_str());
    return old ? std::optional<std::string>(old) : std::nullopt;
  }
  static void set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
#endif

  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace selftest
