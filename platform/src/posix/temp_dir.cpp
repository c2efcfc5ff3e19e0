#include "platform/temp_dir.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace platform {

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

void remove_entry(int parent, const char* name) noexcept;

// Empties the folder open as `dir`, which it takes over and closes. Every
// level is opened relative to its parent with O_NOFOLLOW, so a symbolic link
// is removed as a link and never followed out of the tree.
void remove_contents(int dir) noexcept {
  DIR* stream = ::fdopendir(dir);
  if (stream == nullptr) {
    ::close(dir);
    return;
  }
  while (const dirent* entry = ::readdir(stream)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    remove_entry(::dirfd(stream), entry->d_name);
  }
  ::closedir(stream);
}

void remove_entry(int parent, const char* name) noexcept {
  struct stat info {};
  if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(info.st_mode)) {
    ::unlinkat(parent, name, 0);
    return;
  }
  const int child = ::openat(parent, name, kDirFlags);
  if (child >= 0) remove_contents(child);
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

void remove_tree(const char* path) noexcept {
  const int dir = ::open(path, kDirFlags);
  if (dir < 0) {
    // Whatever stands there now is no folder of ours to descend into; a link
    // put in its place goes, its target stays.
    if (errno == ELOOP || errno == ENOTDIR) ::unlink(path);
    return;
  }
  remove_contents(dir);
  ::rmdir(path);
}

}  // namespace

std::filesystem::path temp_directory() {
  const char* configured = std::getenv("TMPDIR");
  std::filesystem::path folder = configured != nullptr && configured[0] != '\0' ? configured : "/tmp";
  std::error_code ignored;
  auto absolute = std::filesystem::absolute(folder, ignored);
  return absolute.empty() ? folder : absolute;
}

Expected<TempDir> TempDir::create() {
  std::string pattern = (temp_directory() / "tmp.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return unexpected(Error::from_errno(errno));
  return TempDir(std::filesystem::path(std::move(pattern)));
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
  remove_tree(path_.c_str());
  path_.clear();
}

}  // namespace platform
