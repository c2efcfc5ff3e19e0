#include "platform/temp_dir.hpp"

#include <atomic>
#include <string>
#include <system_error>

#include "remove_tree.hpp"
#include "win32.hpp"

namespace platform {

namespace {

constexpr int kNameAttempts = 100;

void remove_entry(const std::wstring& path, DWORD attributes) noexcept;

// Clears the read-only mark that would make the removal fail.
void make_removable(const std::wstring& path, DWORD attributes) noexcept {
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    ::SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
}

void remove_contents(const std::wstring& folder) noexcept {
  WIN32_FIND_DATAW found{};
  const std::wstring pattern = folder + L"\\*";
  HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    try {
      remove_entry(folder + L"\\" + found.cFileName, found.dwFileAttributes);
    } catch (...) {
      // Out of memory for a path: leave that entry.
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

// A link (symbolic link or junction) is removed as a link and never followed
// out of the tree.
void remove_entry(const std::wstring& path, DWORD attributes) noexcept {
  make_removable(path, attributes);
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (!folder) {
    ::DeleteFileW(path.c_str());
    return;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) remove_contents(path);
  ::RemoveDirectoryW(path.c_str());
}

// Six letters or digits that differ from call to call and process to process;
// a name already taken is simply tried again with the next.
std::wstring candidate_name() {
  static std::atomic<std::uint64_t> calls{0};
  LARGE_INTEGER counter{};
  ::QueryPerformanceCounter(&counter);
  std::uint64_t mixed = static_cast<std::uint64_t>(counter.QuadPart) ^
                        (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 40) ^
                        (calls.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15u);
  // splitmix64's finaliser, so neighbouring inputs give unrelated names.
  mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9u;
  mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBu;
  mixed ^= mixed >> 31;
  static constexpr wchar_t kAlphabet[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  std::wstring name = L"tmp.";
  for (int i = 0; i < 6; ++i) {
    name.push_back(kAlphabet[mixed % 36]);
    mixed /= 36;
  }
  return name;
}

}  // namespace

namespace detail {

void remove_tree(const std::wstring& path) noexcept {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  remove_entry(path, attributes);
}

}  // namespace detail

std::filesystem::path temp_directory() {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return std::filesystem::path(L"C:\\Windows\\Temp");
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.assign(length + 1, L'\0');
  }
  std::filesystem::path folder(buffer);
  folder.make_preferred();
  // GetTempPathW ends the folder with a separator; a path of ours never does.
  if (folder.has_relative_path() && !folder.has_filename()) folder = folder.parent_path();
  std::error_code ignored;
  auto absolute = std::filesystem::absolute(folder, ignored);
  return absolute.empty() ? folder : absolute;
}

Expected<TempDir> TempDir::create() {
  const std::filesystem::path parent = temp_directory();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::filesystem::path candidate = parent / candidate_name();
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) return TempDir(std::move(candidate));
    const DWORD code = ::GetLastError();
    if (code != ERROR_ALREADY_EXISTS) return unexpected(Error::from_win32(code));
  }
  return unexpected(Error::from_win32(ERROR_ALREADY_EXISTS));
}

TempDir::TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

TempDir& TempDir::operator=(TempDir&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

TempDir::~TempDir() { remove(); }

void TempDir::remove() noexcept {
  if (path_.empty()) return;
  try {
    detail::remove_tree(path_.native());
  } catch (...) {
    // Removal errors are ignored, out of memory included.
  }
  path_.clear();
}

}  // namespace platform
