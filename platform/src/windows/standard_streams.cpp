#include "platform/standard_streams.hpp"

#include <algorithm>

#include "platform/utf8.hpp"
#include "win32.hpp"

namespace platform {

namespace {

// WriteConsoleW takes at most this many characters at once on some systems.
constexpr std::size_t kConsoleChunk = 8192;

bool is_console(HANDLE handle) noexcept {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

Expected<void> write_console(HANDLE console, std::string_view text) {
  auto wide = win32::to_wide(replace_invalid_utf8(text));
  if (!wide) return unexpected(std::move(wide).error());
  std::wstring_view rest = *wide;
  while (!rest.empty()) {
    std::size_t count = std::min(rest.size(), kConsoleChunk);
    // A surrogate pair stays in one write.
    if (count < rest.size() && rest[count - 1] >= 0xD800 && rest[count - 1] <= 0xDBFF) --count;
    DWORD written = 0;
    if (!::WriteConsoleW(console, rest.data(), static_cast<DWORD>(count), &written, nullptr)) {
      return unexpected(win32::last_error());
    }
    if (written == 0) return unexpected(Error::custom(ErrorKind::WriteZero, "failed to write whole buffer"));
    rest.remove_prefix(written);
  }
  return {};
}

Expected<void> write_text_to(HANDLE handle, std::string_view text) {
  if (is_console(handle)) return write_console(handle, text);
  // Not owned: released before the borrowed handle could be closed.
  UniqueFd borrowed(handle);
  auto written = write_all(borrowed, text);
  (void)borrowed.release();
  return written;
}

}  // namespace

Expected<UniqueFd> duplicate_standard_output() {
  HANDLE own = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (own == INVALID_HANDLE_VALUE) return unexpected(win32::last_error());
  if (own == nullptr) return unexpected(Error::from_win32(ERROR_INVALID_HANDLE));
  HANDLE copy = nullptr;
  // Not inheritable: a child gets only the handles it is given.
  if (!::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return unexpected(win32::last_error());
  }
  return UniqueFd(copy);
}

Expected<void> write_text(const UniqueFd& fd, std::string_view text) { return write_text_to(fd.get(), text); }

void write_standard_error(std::string_view text) noexcept {
  try {
    (void)write_text_to(::GetStdHandle(STD_ERROR_HANDLE), text);
  } catch (...) {
    // Out of memory for a console's copy: dropped, as a failed write would be.
  }
}

bool is_terminal(const UniqueFd& fd) noexcept { return is_console(fd.get()); }

bool shows_colour(const UniqueFd& fd) noexcept {
  DWORD mode = 0;
  if (!fd || !::GetConsoleMode(fd.get(), &mode)) return false;
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  return ::SetConsoleMode(fd.get(), mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void ignore_broken_pipe_signal() noexcept {}

}  // namespace platform
