/*
 * Two helpers each ask the system for the output length, allocate it, then convert. The public
 * functions pick by flag whether ill-formed text fails or is replaced, and whether the caller
 * learns of a failure.
 */
#include <climits>

#include "parley/src/windows/win32.hpp"

namespace parley::win32 {

namespace {

std::wstring wide(std::string_view text, DWORD flags, bool& ok) {
  ok = true;
  // The system call rejects a zero length, so empty text is answered here, as a success.
  if (text.empty()) return std::wstring();
  ok = text.size() <= INT_MAX;
  if (!ok) return std::wstring();
  const int length = static_cast<int>(text.size());
  // With an explicit length no NUL is needed or counted: "é", 2 bytes, gives 1.
  const int needed = ::MultiByteToWideChar(CP_UTF8, flags, text.data(), length, nullptr, 0);
  ok = needed > 0;
  if (!ok) return std::wstring();
  std::wstring out(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(CP_UTF8, flags, text.data(), length, out.data(), needed);
  return out;
}

std::string narrow(std::wstring_view text, DWORD flags, bool& ok) {
  ok = true;
  if (text.empty()) return std::string();
  ok = text.size() <= INT_MAX;
  if (!ok) return std::string();
  const int length = static_cast<int>(text.size());
  const int needed = ::WideCharToMultiByte(CP_UTF8, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
  ok = needed > 0;
  if (!ok) return std::string();
  std::string out(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(CP_UTF8, flags, text.data(), length, out.data(), needed, nullptr, nullptr);
  return out;
}

}  // namespace

platform::Expected<std::wstring> to_wide(std::string_view text) {
  bool ok = false;
  std::wstring out = wide(text, MB_ERR_INVALID_CHARS, ok);
  if (!ok) return platform::unexpected(platform::Error::custom(platform::ErrorKind::InvalidInput, "text is not UTF-8"));
  return out;
}

std::wstring to_wide_lossy(std::string_view text) {
  bool ok = false;
  // Dropping ok means text longer than INT_MAX comes back empty, with no error.
  return wide(text, 0, ok);
}

std::string to_utf8(std::wstring_view text) {
  bool ok = false;
  return narrow(text, 0, ok);
}

std::optional<std::string> to_utf8_exact(std::wstring_view text) {
  bool ok = false;
  // Under this flag a lone surrogate makes the sizing call return 0, which clears ok.
  std::string out = narrow(text, WC_ERR_INVALID_CHARS, ok);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace parley::win32
