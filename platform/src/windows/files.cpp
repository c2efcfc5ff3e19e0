#include "platform/files.hpp"

#include <array>

#include "platform/fd.hpp"
#include "platform/utf8.hpp"
#include "win32.hpp"

namespace platform {

namespace {

Expected<UniqueFd> open_file(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  // Others may read, replace or remove it meanwhile, as on POSIX.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = ::CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return unexpected(win32::last_error());
  return UniqueFd(file);
}

bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// Parent first, each level made only when the one above stands.
Expected<void> create_dir_all(const std::filesystem::path& path) {
  if (path.empty() || is_folder(path)) return {};
  if (::CreateDirectoryW(path.c_str(), nullptr)) return {};
  DWORD code = ::GetLastError();
  if (code == ERROR_PATH_NOT_FOUND) {
    const auto parent = path.parent_path();
    if (parent != path) {
      auto made = create_dir_all(parent);
      if (!made) return made;
    }
    if (::CreateDirectoryW(path.c_str(), nullptr)) return {};
    code = ::GetLastError();
  }
  // Made by someone else meanwhile: as good as made here.
  if (code == ERROR_ALREADY_EXISTS && is_folder(path)) return {};
  return unexpected(Error::from_win32(code));
}

Expected<void> write_file(const std::filesystem::path& path, std::string_view bytes) {
  auto file = open_file(path, GENERIC_WRITE, CREATE_ALWAYS);
  if (!file) return unexpected(std::move(file).error());
  return write_all(*file, bytes);
}

Expected<std::string> read_text(const std::filesystem::path& path) {
  auto file = open_file(path, GENERIC_READ, OPEN_EXISTING);
  if (!file) return unexpected(std::move(file).error());
  std::string text;
  std::array<char, 8192> buffer;
  for (;;) {
    auto got = read_some(*file, buffer);
    if (!got) return unexpected(std::move(got).error());
    if (*got == 0) break;
    text.append(buffer.data(), *got);
  }
  if (!is_valid_utf8(text)) {
    return unexpected(Error::custom(ErrorKind::InvalidData, "stream did not contain valid UTF-8"));
  }
  return text;
}

}  // namespace platform
