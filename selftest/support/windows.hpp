#pragma once

// Windows calls the selftests make for themselves, to set up or look at what
// the platform layer cannot be asked about.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace selftest::windows {

inline std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int length = static_cast<int>(utf8.size());
  const int needed = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), needed);
  return out;
}

inline std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int length = static_cast<int>(utf16.size());
  const int needed = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, out.data(), needed, nullptr, nullptr);
  return out;
}

inline std::optional<std::string> get_env(const std::string& name) {
  const std::wstring key = wide(name);
  const DWORD needed = ::GetEnvironmentVariableW(key.c_str(), nullptr, 0);
  if (needed == 0) {
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(needed, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(key.c_str(), value.data(), needed);
  value.resize(length);
  return narrow(value);
}

inline void set_env(const std::string& name, const std::optional<std::string>& value) {
  const std::wstring key = wide(name);
  if (value) {
    ::SetEnvironmentVariableW(key.c_str(), wide(*value).c_str());
  } else {
    ::SetEnvironmentVariableW(key.c_str(), nullptr);
  }
}

// A process of this machine by its id, held for a look at it.
class ProcessById {
 public:
  explicit ProcessById(std::uint32_t pid)
      : handle_(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {}
  ProcessById(const ProcessById&) = delete;
  ProcessById& operator=(const ProcessById&) = delete;
  ~ProcessById() {
    if (handle_ != nullptr) ::CloseHandle(handle_);
  }

  bool found() const noexcept { return handle_ != nullptr; }
  // Waits up to `milliseconds` for its end; true once it has ended (or was
  // never found).
  bool ended_within(DWORD milliseconds) const noexcept {
    return handle_ == nullptr || ::WaitForSingleObject(handle_, milliseconds) == WAIT_OBJECT_0;
  }
  void terminate() const noexcept {
    if (handle_ == nullptr) return;
    ::TerminateProcess(handle_, 1);
    ::WaitForSingleObject(handle_, INFINITE);
  }

 private:
  HANDLE handle_;
};

// How many handles this process holds.
inline DWORD handle_count() {
  DWORD count = 0;
  if (!::GetProcessHandleCount(::GetCurrentProcess(), &count)) std::abort();
  return count;
}

}  // namespace selftest::windows
