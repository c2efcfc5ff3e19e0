/*
 * Creates folders and reads or writes whole files, turning each failure into an Error. Both file
 * functions open through one helper, and the UniqueFd it returns closes the file on every return
 * path.
 */
#include "platform/files.hpp"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

#include "platform/fd.hpp"
#include "platform/utf8.hpp"

namespace platform {

namespace {

Error error_from(const std::error_code& code) {
  // In these two categories the value is an errno number on POSIX, so it can get a proper kind;
  // any other category's number would be misread as one.
  if (code.category() == std::generic_category() || code.category() == std::system_category()) {
    return Error::from_errno(code.value());
  }
  return Error::custom(ErrorKind::Other, code.message());
}

Expected<UniqueFd> open_file(const std::filesystem::path& path, int flags) {
  for (;;) {
    // The mode counts only when O_CREAT makes a new file, and the process's umask still takes bits
    // away from it.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd >= 0) return UniqueFd(fd);
    if (errno != EINTR) return unexpected(Error::from_errno(errno));
  }
}

}  // namespace

Expected<void> create_dir_all(const std::filesystem::path& path) {
  std::error_code code;
  std::filesystem::create_directories(path, code);
  if (code) return unexpected(error_from(code));
  return {};
}

Expected<void> write_file(const std::filesystem::path& path, std::string_view bytes) {
  // O_TRUNC empties an existing file at once, so a write that fails later leaves partial content,
  // not the old one.
  auto file = open_file(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (!file) return unexpected(std::move(file).error());
  return write_all(*file, bytes);
}

Expected<std::string> read_text(const std::filesystem::path& path) {
  auto file = open_file(path, O_RDONLY);
  if (!file) return unexpected(std::move(file).error());
  auto text = read_all(*file);
  if (!text) return unexpected(std::move(text).error());
  if (!is_valid_utf8(*text)) return unexpected(invalid_utf8_error());
  return text;
}

}  // namespace platform
