/*
 * Implements files and folders on Linux descriptors. A Folder keeps its directory open and passes
 * that descriptor to the *at() calls, so its entries are still reached in the same directory if
 * the path is later renamed or replaced; path_ only feeds messages. Opening an entry refuses links
 * through O_NOFOLLOW, and opening an existing file also checks its type on the resulting
 * descriptor. Failures go through failed(), which keeps the errno, or refused(), which yields
 * InvalidData, and callers branch on that difference.
 */
#include "parley/src/folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "parley/src/diagnostics.hpp"
#include "parley/src/error_context.hpp"
#include "platform/fd.hpp"

namespace parley {

struct File::Native {
  platform::UniqueFd fd;
};

struct Folder::Native {
  platform::UniqueFd fd;
};

namespace {

// The umask is taken off this too; at most the owner may write and others may read.
constexpr mode_t kFileMode = 0644;
constexpr mode_t kFolderMode = 0777;  // less the umask

platform::Unexpected failed(const std::string& doing, const std::filesystem::path& path, int code) {
  return platform::unexpected(errno_in_context(doing + " " + shown(path), code));
}

platform::Unexpected refused(const std::filesystem::path& path, std::string_view why) {
  return platform::unexpected(
      platform::Error::custom(platform::ErrorKind::InvalidData, shown(path) + " " + std::string(why)));
}

platform::Unexpected refused_link(const std::filesystem::path& path) {
  return refused(path, "is a link, which parley does not follow inside its state folder");
}

// Whether the entry itself (not what it names) is a link.
bool is_link(int dir, const std::string& name) noexcept {
  struct stat entry {};
  // A failed look counts as "not a link", so callers go on to report the error code they already
  // had. The call may change errno, so that code has to be saved beforehand.
  return ::fstatat(dir, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode);
}

// What to say of an opened entry that is not a regular file.
std::string_view kind_of(mode_t mode) noexcept {
  if (S_ISDIR(mode)) return "is a folder, not a regular file";
  if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
  return "is not a regular file";
}

// An opened entry must be a regular file; the check is on what was opened,
// so nothing can be swapped in between.
platform::Expected<void> require_regular(const platform::UniqueFd& fd, const std::filesystem::path& path) {
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return failed("inspecting", path, errno);
  // O_NOFOLLOW stops links only; folders, FIFOs and devices can open successfully and are turned
  // away here.
  if (!S_ISREG(opened.st_mode)) return refused(path, kind_of(opened.st_mode));
  return {};
}

// The refusal or failure of an openat() that used O_NOFOLLOW.
platform::Unexpected open_failed(int dir, const std::string& name, const std::filesystem::path& path, int code) {
  // The link test comes first so that a link is named as such whatever code the open gave.
  if (code == ELOOP || is_link(dir, name)) return refused_link(path);
  // Opening a socket gives ENXIO, as does a device file with no device behind it, so these never
  // reach require_regular().
  if (code == ENXIO || code == ENODEV) return refused(path, "is not a regular file");
  return failed("opening", path, code);
}

platform::Expected<void> move(int from, const std::string& name, const std::filesystem::path& from_path, int to,
                              const std::string& to_name, const std::filesystem::path& to_path, unsigned int flags) {
  // The rename is a single kernel step on the entry itself. Both folders must be on the same
  // filesystem, otherwise it fails with EXDEV and nothing moves.
  if (::renameat2(from, name.c_str(), to, to_name.c_str(), flags) == 0) return {};
  return platform::unexpected(errno_in_context("moving " + shown(from_path) + " to " + shown(to_path), errno));
}

}  // namespace

File::File(std::unique_ptr<Native> native, std::filesystem::path path) noexcept
    : native_(std::move(native)), path_(std::move(path)) {}
// The moves and the destructor are defaulted here, not in the header, because unique_ptr can
// delete a Native only where its definition is visible. A moved-from File has a null native_ and
// must not be used for I/O or locking.
File::File(File&& other) noexcept = default;
File& File::operator=(File&& other) noexcept = default;
File::~File() = default;

platform::Expected<std::size_t> File::read_some(std::span<char> buffer) const {
  auto got = platform::read_some(native_->fd, buffer);
  if (!got) return platform::unexpected(in_context("reading " + shown(path_), got.error()));
  return got;
}

platform::Expected<void> File::write_all(std::string_view bytes) const {
  auto written = platform::write_all(native_->fd, bytes);
  if (!written) return platform::unexpected(in_context("writing " + shown(path_), written.error()));
  return {};
}

// This is the size at the moment of the call. Another process may still append, so a reader needs
// its own bound as well.
platform::Expected<std::uint64_t> File::size() const {
  struct stat opened {};
  if (::fstat(native_->fd.get(), &opened) != 0) return failed("inspecting", path_, errno);
  return static_cast<std::uint64_t>(opened.st_size);
}

// flock ties the lock to this open file rather than to the process: a second open of the same file
// gets false even within one process. It needs no write access, so files opened read-only can be
// locked.
platform::Expected<bool> File::try_lock() const {
  for (;;) {
    if (::flock(native_->fd.get(), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    // A signal may interrupt even this call; EINTR goes round the loop again instead of being
    // reported as a failure.
    if (errno != EINTR) return failed("locking", path_, errno);
  }
}

Folder::Folder(std::unique_ptr<Native> native, std::filesystem::path path) noexcept
    : native_(std::move(native)), path_(std::move(path)) {}
Folder::Folder(Folder&& other) noexcept = default;
Folder& Folder::operator=(Folder&& other) noexcept = default;
Folder::~Folder() = default;

platform::Expected<Folder> Folder::open_path(const std::filesystem::path& path, Missing missing) {
  if (missing == Missing::Create) {
    std::error_code error;
    // A folder that already exists is no error here, so Missing::Create also suits paths that are
    // already there.
    std::filesystem::create_directories(path, error);
    if (error) return failed("creating", path, error.value());
  }
  // O_NOFOLLOW is left out on purpose here, unlike in open_folder(); O_DIRECTORY still makes
  // anything but a folder fail.
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return failed("opening", path, errno);
  return Folder(std::make_unique<Native>(Native{std::move(fd)}), path);
}

platform::Expected<Folder> Folder::open_folder(std::string_view name, Missing missing) const {
  const std::string entry(name);
  const auto path = path_of(name);
  const int dir = native_->fd.get();
  // Twice at most: once more after making it.
  for (int attempt = 0;; ++attempt) {
    platform::UniqueFd fd(::openat(dir, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd) return Folder(std::make_unique<Native>(Native{std::move(fd)}), path);
    // Saved at once, since mkdirat() and is_link() below may overwrite errno.
    const int code = errno;
    if (code == ENOENT && missing == Missing::Create && attempt == 0) {
      // EEXIST means another process made the entry in between, which serves as well. The second
      // attempt opens it under the same flags, so a link that appeared there is still refused. If
      // the entry is gone again by then, attempt is 1 and the ENOENT is reported rather than
      // retried.
      if (::mkdirat(dir, entry.c_str(), kFolderMode) == 0 || errno == EEXIST) continue;
      return failed("creating", path, errno);
    }
    // For a link, O_DIRECTORY with O_NOFOLLOW can fail with ENOTDIR instead of ELOOP. Were ENOTDIR
    // tested first, a link would be reported as merely not a folder.
    if (code == ELOOP || is_link(dir, entry)) return refused_link(path);
    if (code == ENOTDIR) return refused(path, "is not a folder");
    return failed("opening", path, code);
  }
}

platform::Expected<File> Folder::create_file(std::string_view name) const {
  const std::string entry(name);
  // O_EXCL makes the check for an existing entry and the creation one step, so of two processes
  // creating the same name exactly one succeeds and the other gets EEXIST.
  platform::UniqueFd fd(
      ::openat(native_->fd.get(), entry.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
  if (!fd) return failed("creating", path_of(name), errno);
  return File(std::make_unique<File::Native>(File::Native{std::move(fd)}), path_of(name));
}

platform::Expected<File> Folder::open_file(std::string_view name) const {
  const std::string entry(name);
  const int dir = native_->fd.get();
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  platform::UniqueFd fd(::openat(dir, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return open_failed(dir, entry, path_of(name), errno);
  if (auto regular = require_regular(fd, path_of(name)); !regular) {
    return platform::unexpected(std::move(regular).error());
  }
  return File(std::make_unique<File::Native>(File::Native{std::move(fd)}), path_of(name));
}

platform::Expected<File> Folder::open_lock_file(std::string_view name, Missing missing) const {
  const std::string entry(name);
  const int dir = native_->fd.get();
  // Creation is tried first so that racing processes end up with the same file: one makes it, the
  // others get EEXIST and open it below. Which of them holds the lock is then settled by
  // try_lock().
  if (missing == Missing::Create) {
    platform::UniqueFd fd(
        ::openat(dir, entry.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
    // No type check is needed, since O_CREAT with O_EXCL can only have made a new regular file.
    if (fd) return File(std::make_unique<File::Native>(File::Native{std::move(fd)}), path_of(name));
    if (errno != EEXIST) return failed("creating", path_of(name), errno);
  }
  return open_file(name);
}

platform::Expected<std::vector<std::string>> Folder::entry_names() const {
  // fdopendir takes the descriptor it is given, so it gets one of its own.
  const int listed = ::openat(native_->fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return failed("listing", path_, errno);
  DIR* dir = ::fdopendir(listed);
  if (dir == nullptr) {
    const int code = errno;
    ::close(listed);
    return failed("listing", path_, code);
  }
  std::vector<std::string> names;
  // readdir() returns null both at the end and on failure, and only errno tells them apart, so it
  // has to be zero before the loop.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  // Taken before closedir(), which may set errno itself.
  const int code = errno;
  ::closedir(dir);
  // A listing that broke off is dropped whole, so a caller never takes a partial list for the full
  // one.
  if (code != 0) return failed("listing", path_, code);
  return names;
}

platform::Expected<bool> Folder::has_entry(std::string_view name) const {
  const std::string entry(name);
  struct stat found {};
  if (::fstatat(native_->fd.get(), entry.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0) return true;
  // Only ENOENT means absent. Other failures, such as a denied permission, are returned as errors
  // so that they cannot pass for "no such entry".
  if (errno == ENOENT) return false;
  return failed("inspecting", path_of(name), errno);
}

platform::Expected<void> Folder::remove_file(std::string_view name) const {
  const std::string entry(name);
  // Without AT_REMOVEDIR the call fails on a folder, and for a link it removes the link, not its
  // target.
  if (::unlinkat(native_->fd.get(), entry.c_str(), 0) == 0) return {};
  return failed("removing", path_of(name), errno);
}

platform::Expected<void> Folder::move_new(std::string_view name, const Folder& to, std::string_view to_name) const {
  // RENAME_NOREPLACE has the kernel refuse a taken name with EEXIST within the move itself.
  // Calling has_entry() first would leave a gap in which another process could take the name and
  // lose its file.
  return move(native_->fd.get(), std::string(name), path_of(name), to.native_->fd.get(), std::string(to_name),
              to.path_of(to_name), RENAME_NOREPLACE);
}

platform::Expected<void> Folder::move_over(std::string_view name, const Folder& to, std::string_view to_name) const {
  // With no flags an existing target file is replaced in the same step, so readers of that name
  // find either the old file or the new one.
  return move(native_->fd.get(), std::string(name), path_of(name), to.native_->fd.get(), std::string(to_name),
              to.path_of(to_name), 0);
}

}  // namespace parley
