#include "parley/src/folder.hpp"

// Windows reaches a folder's entries by path, not relative to a handle. So
// each Folder holds its folder open without delete sharing: while held, the
// folder can be neither renamed nor removed, and so never replaced by a link,
// and its path keeps naming it. Each entry is opened with
// FILE_FLAG_OPEN_REPARSE_POINT and what was opened is checked twice: Windows
// opens a link itself and marks it a reparse point; Wine follows a link
// whatever it is asked, and where it went shows in the handle's final path,
// which must be the folder's own followed by the name.

#include <chrono>
#include <thread>

#include "parley/src/diagnostics.hpp"
#include "parley/src/error_context.hpp"
#include "platform/fd.hpp"
#include "platform/files.hpp"
#include "parley/src/random_id.hpp"
#include "parley/src/windows/win32.hpp"

namespace parley {

namespace {

// Where a held folder is.
struct Place {
  std::wstring path;        // the "\\?\" form, which takes every name as it is, at any length
  std::wstring final_path;  // as the system names the folder, links above the state folder resolved
};

}  // namespace

struct File::Native {
  platform::UniqueFd handle;
};

struct Folder::Native {
  platform::UniqueFd handle;  // held without FILE_SHARE_DELETE
  Place place;
};

namespace {

// Others may read, write, rename and remove a file we hold, as the claim
// protocol needs; a folder we hold they may not rename or remove.
constexpr DWORD kFileSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kFolderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

// The byte a lock covers: far past any content. Windows locks are mandatory,
// so one over the content would keep everyone else from reading it.
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE;
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

// A folder that another process is removing or renaming is held with delete
// access for a moment, which refuses our open; that moment is waited out.
constexpr std::chrono::milliseconds kSharingWait{500};
constexpr std::chrono::milliseconds kSharingRetry{2};

platform::Unexpected failed(const std::string& doing, const std::filesystem::path& path, DWORD code) {
  return platform::unexpected(in_context(doing + " " + shown(path), platform::Error::from_win32(code)));
}

platform::Unexpected refused(const std::filesystem::path& path, std::string_view why) {
  return platform::unexpected(
      platform::Error::custom(platform::ErrorKind::InvalidData, shown(path) + " " + std::string(why)));
}

platform::Unexpected refused_link(const std::filesystem::path& path) {
  return refused(path, "is a link, which parley does not follow inside its state folder");
}

bool is_not_found(DWORD code) noexcept { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

std::wstring join(const std::wstring& folder, std::wstring_view name) {
  std::wstring path = folder;
  if (!path.ends_with(L'\\')) path.push_back(L'\\');
  path.append(name);
  return path;
}

bool same_path(std::wstring_view a, std::wstring_view b) noexcept {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// "\\?\C:\dir" or "\\?\UNC\server\share\dir" for a full path.
std::wstring long_form(const std::wstring& full) {
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Runs a call that fills a buffer and returns the length it wrote, or the
// size it needs (its NUL included) when the buffer is too small, or 0.
template <class Call>
std::optional<std::wstring> filled(Call call) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    const bool fits = length < buffer.size();
    buffer.resize(length);
    if (fits) return buffer;
  }
}

platform::Expected<std::wstring> final_path_of(HANDLE handle, const std::filesystem::path& path) {
  auto final_path = filled([handle](wchar_t* buffer, DWORD size) {
    return ::GetFinalPathNameByHandleW(handle, buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  });
  if (!final_path) return failed("inspecting", path, ::GetLastError());
  return std::move(*final_path);
}

struct Opened {
  platform::UniqueFd handle;
  DWORD error = ERROR_SUCCESS;  // why there is no handle
};

Opened open_handle(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags, bool patient) {
  const auto deadline = std::chrono::steady_clock::now() + kSharingWait;
  for (;;) {
    Opened opened;
    opened.handle =
        platform::UniqueFd(::CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr));
    if (opened.handle) return opened;
    opened.error = ::GetLastError();
    if (!patient || opened.error != ERROR_SHARING_VIOLATION || std::chrono::steady_clock::now() >= deadline) {
      return opened;
    }
    std::this_thread::sleep_for(kSharingRetry);
  }
}

// Where an open of a folder's entry led.
enum class Reached {
  Itself,      // the entry, here
  LinkItself,  // the entry, which is a link (Windows)
  Elsewhere,   // what a link names (Wine), or an entry moved away meanwhile
};

struct Entry {
  platform::UniqueFd handle;
  DWORD error = ERROR_SUCCESS;  // why there is no handle
  DWORD attributes = 0;
  Reached reached = Reached::Itself;
  std::wstring final_path;
};

// Opens the folder's entry `name` without following a link at its end and
// says where the open led. An entry that another consumer moves meanwhile
// shows elsewhere too; a second open tells the name's own way from that.
platform::Expected<Entry> open_entry(const Place& folder, std::wstring_view name,
                                     const std::filesystem::path& shown_path, DWORD access, DWORD share, DWORD flags,
                                     bool patient) {
  const std::wstring path = join(folder.path, name);
  const std::wstring here = join(folder.final_path, name);
  for (int attempt = 0;; ++attempt) {
    Opened opened = open_handle(path, access, share, OPEN_EXISTING, flags | FILE_FLAG_OPEN_REPARSE_POINT, patient);
    Entry entry;
    if (!opened.handle) {
      entry.error = opened.error;
      return entry;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(opened.handle.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
      return failed("inspecting", shown_path, ::GetLastError());
    }
    entry.attributes = tag.FileAttributes;
    if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      entry.reached = Reached::LinkItself;
    } else {
      auto final_path = final_path_of(opened.handle.get(), shown_path);
      if (!final_path) return platform::unexpected(std::move(final_path).error());
      entry.final_path = std::move(*final_path);
      // Letter case aside: the name as asked for may differ from the one on disk.
      entry.reached = same_path(entry.final_path, here) ? Reached::Itself : Reached::Elsewhere;
      if (entry.reached == Reached::Elsewhere && attempt == 0) continue;
    }
    entry.handle = std::move(opened.handle);
    return entry;
  }
}

// Checks that a move or removal of the entry by path acts on the entry
// itself. Windows moves or removes a link itself; Wine, what the link names,
// so there such an entry is left alone.
platform::Expected<void> require_own_entry(const Place& folder, std::wstring_view name, const std::string& doing,
                                           const std::filesystem::path& shown_path) {
  auto entry = open_entry(folder, name, shown_path, FILE_READ_ATTRIBUTES, kFileSharing, FILE_FLAG_BACKUP_SEMANTICS,
                          /*patient=*/false);
  if (!entry) return platform::unexpected(std::move(entry).error());
  if (!entry->handle) {
    return platform::unexpected(in_context(doing, platform::Error::from_win32(entry->error)));
  }
  if (entry->reached == Reached::Elsewhere) {
    return refused(shown_path, "is a link, which parley cannot move or remove here without acting on what it names");
  }
  return {};
}

platform::Expected<std::wstring> wide_name(std::string_view name, const std::filesystem::path& shown_path) {
  auto wide = win32::to_wide(name);
  if (!wide) return platform::unexpected(in_context("naming " + shown(shown_path), wide.error()));
  return wide;
}

// What to say of an opened entry that is not a regular file.
std::string_view kind_of(DWORD type) noexcept {
  switch (type) {
    case FILE_TYPE_PIPE:
      return "is a pipe, not a regular file";
    case FILE_TYPE_CHAR:
      return "is a device, not a regular file";
    default:
      return "is not a regular file";
  }
}

class FindHandle {
 public:
  explicit FindHandle(HANDLE handle) noexcept : handle_(handle) {}
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  ~FindHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::FindClose(handle_);
  }
  HANDLE get() const noexcept { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

File::File(std::unique_ptr<Native> native, std::filesystem::path path) noexcept
    : native_(std::move(native)), path_(std::move(path)) {}
File::File(File&& other) noexcept = default;
File& File::operator=(File&& other) noexcept = default;
File::~File() = default;

platform::Expected<std::size_t> File::read_some(std::span<char> buffer) const {
  auto got = platform::read_some(native_->handle, buffer);
  if (!got) return platform::unexpected(in_context("reading " + shown(path_), got.error()));
  return got;
}

platform::Expected<void> File::write_all(std::string_view bytes) const {
  auto written = platform::write_all(native_->handle, bytes);
  if (!written) return platform::unexpected(in_context("writing " + shown(path_), written.error()));
  return {};
}

platform::Expected<std::uint64_t> File::size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(native_->handle.get(), &size)) return failed("inspecting", path_, ::GetLastError());
  return static_cast<std::uint64_t>(size.QuadPart);
}

platform::Expected<bool> File::try_lock() const {
  OVERLAPPED at{};
  at.Offset = kLockOffsetLow;
  at.OffsetHigh = kLockOffsetHigh;
  if (::LockFileEx(native_->handle.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    return true;
  }
  const DWORD code = ::GetLastError();
  if (code == ERROR_LOCK_VIOLATION) return false;
  return failed("locking", path_, code);
}

Folder::Folder(std::unique_ptr<Native> native, std::filesystem::path path) noexcept
    : native_(std::move(native)), path_(std::move(path)) {}
Folder::Folder(Folder&& other) noexcept = default;
Folder& Folder::operator=(Folder&& other) noexcept = default;
Folder::~Folder() = default;

platform::Expected<Folder> Folder::open_path(const std::filesystem::path& path, Missing missing) {
  if (missing == Missing::Create) {
    if (auto made = platform::create_dir_all(path); !made) {
      return platform::unexpected(in_context("creating " + shown(path), made.error()));
    }
  }
  const std::wstring given = path.native();
  auto full = filled(
      [&given](wchar_t* buffer, DWORD size) { return ::GetFullPathNameW(given.c_str(), size, buffer, nullptr); });
  if (!full) return failed("opening", path, ::GetLastError());
  const std::wstring long_path = long_form(*full);
  // Links on the way are followed: the path is the user's choice.
  Opened opened = open_handle(long_path, kFolderAccess, kFolderSharing, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                              /*patient=*/true);
  if (!opened.handle) return failed("opening", path, opened.error);
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(opened.handle.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
    return failed("inspecting", path, ::GetLastError());
  }
  if ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return failed("opening", path, ERROR_DIRECTORY);
  auto final_path = final_path_of(opened.handle.get(), path);
  if (!final_path) return platform::unexpected(std::move(final_path).error());
  return Folder(std::make_unique<Native>(Native{std::move(opened.handle), Place{long_path, std::move(*final_path)}}),
                path);
}

platform::Expected<Folder> Folder::open_folder(std::string_view name, Missing missing) const {
  const auto path = path_of(name);
  auto wide = wide_name(name, path);
  if (!wide) return platform::unexpected(std::move(wide).error());
  const std::wstring full = join(native_->place.path, *wide);
  // There by CreateDirectoryW's word, yet not to be opened: Wine's view of a
  // link whose target is missing.
  bool there_but_unopened = false;
  // Twice at most: once more after making it.
  for (int attempt = 0;; ++attempt) {
    auto entry = open_entry(native_->place, *wide, path, kFolderAccess, kFolderSharing, FILE_FLAG_BACKUP_SEMANTICS,
                            /*patient=*/true);
    if (!entry) return platform::unexpected(std::move(entry).error());
    if (entry->handle) {
      if (entry->reached != Reached::Itself) return refused_link(path);
      if ((entry->attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return refused(path, "is not a folder");
      return Folder(
          std::make_unique<Native>(Native{std::move(entry->handle), Place{full, std::move(entry->final_path)}}), path);
    }
    if (is_not_found(entry->error) && there_but_unopened) return refused_link(path);
    if (is_not_found(entry->error) && missing == Missing::Create && attempt == 0) {
      if (::CreateDirectoryW(full.c_str(), nullptr)) continue;
      const DWORD code = ::GetLastError();
      if (code == ERROR_ALREADY_EXISTS) {
        there_but_unopened = true;
        continue;
      }
      return failed("creating", path, code);
    }
    return failed("opening", path, entry->error);
  }
}

platform::Expected<File> Folder::create_file(std::string_view name) const {
  const auto path = path_of(name);
  auto wide = wide_name(name, path);
  if (!wide) return platform::unexpected(std::move(wide).error());
  // CREATE_NEW fails on any entry of the name, a link too, and the folder,
  // being held, is still the one that was checked.
  Opened opened = open_handle(join(native_->place.path, *wide), GENERIC_WRITE, kFileSharing, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, /*patient=*/false);
  if (!opened.handle) return failed("creating", path, opened.error);
  return File(std::make_unique<File::Native>(File::Native{std::move(opened.handle)}), path);
}

platform::Expected<File> Folder::open_file(std::string_view name) const {
  const auto path = path_of(name);
  auto wide = wide_name(name, path);
  if (!wide) return platform::unexpected(std::move(wide).error());
  auto entry = open_entry(native_->place, *wide, path, GENERIC_READ, kFileSharing, 0, /*patient=*/false);
  if (!entry) return platform::unexpected(std::move(entry).error());
  if (!entry->handle) {
    // A folder cannot be opened as a file: say what it is rather than "access denied".
    if (entry->error == ERROR_ACCESS_DENIED) {
      const DWORD attributes = ::GetFileAttributesW(join(native_->place.path, *wide).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return refused_link(path);
      }
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return refused(path, "is a folder, not a regular file");
      }
    }
    return failed("opening", path, entry->error);
  }
  if (entry->reached != Reached::Itself) return refused_link(path);
  if ((entry->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return refused(path, "is a folder, not a regular file");
  const DWORD type = ::GetFileType(entry->handle.get());
  if (type != FILE_TYPE_DISK) return refused(path, kind_of(type));
  return File(std::make_unique<File::Native>(File::Native{std::move(entry->handle)}), path);
}

platform::Expected<File> Folder::open_lock_file(std::string_view name, Missing missing) const {
  if (missing == Missing::Create) {
    const auto path = path_of(name);
    auto wide = wide_name(name, path);
    if (!wide) return platform::unexpected(std::move(wide).error());
    Opened opened = open_handle(join(native_->place.path, *wide), GENERIC_READ, kFileSharing, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, /*patient=*/false);
    if (opened.handle) return File(std::make_unique<File::Native>(File::Native{std::move(opened.handle)}), path);
    if (opened.error != ERROR_FILE_EXISTS && opened.error != ERROR_ALREADY_EXISTS) {
      return failed("creating", path, opened.error);
    }
    auto file = open_file(name);
    // There by CREATE_NEW's word, yet not to be opened: Wine's view of a link
    // whose target is missing.
    if (!file && file.error().kind() == platform::ErrorKind::NotFound) return refused_link(path);
    return file;
  }
  return open_file(name);
}

platform::Expected<std::vector<std::string>> Folder::entry_names() const {
  WIN32_FIND_DATAW found{};
  const std::wstring pattern = join(native_->place.path, L"*");
  const FindHandle find(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH));
  std::vector<std::string> names;
  if (find.get() == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return names;
    return failed("listing", path_, code);
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // A name that is not valid UTF-16 has no UTF-8 form that would reach it again.
    if (auto utf8 = win32::to_utf8_exact(name)) names.push_back(std::move(*utf8));
  } while (::FindNextFileW(find.get(), &found));
  const DWORD code = ::GetLastError();
  if (code != ERROR_NO_MORE_FILES) return failed("listing", path_, code);
  return names;
}

platform::Expected<bool> Folder::has_entry(std::string_view name) const {
  auto wide = wide_name(name, path_of(name));
  if (!wide) return platform::unexpected(std::move(wide).error());
  if (::GetFileAttributesW(join(native_->place.path, *wide).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD code = ::GetLastError();
  if (is_not_found(code)) return false;
  return failed("inspecting", path_of(name), code);
}

platform::Expected<void> Folder::remove_file(std::string_view name) const {
  const auto path = path_of(name);
  const std::string doing = "removing " + shown(path);
  auto wide = wide_name(name, path);
  if (!wide) return platform::unexpected(std::move(wide).error());
  if (auto own = require_own_entry(native_->place, *wide, doing, path); !own) return own;
  auto suffix = random_hex(8);
  if (!suffix) return platform::unexpected(std::move(suffix).error());
  // A file removed while open keeps its name until its last handle closes,
  // and under Wine can still be opened and moved meanwhile. So it first takes
  // a hidden name that no consumer looks at: its own name goes at once.
  const std::wstring full = join(native_->place.path, *wide);
  const std::wstring hidden =
      join(native_->place.path, L"." + *wide + L"." + win32::to_wide_lossy(*suffix) + L".removed");
  if (!::MoveFileExW(full.c_str(), hidden.c_str(), 0)) return failed("removing", path, ::GetLastError());
  if (::DeleteFileW(hidden.c_str())) return {};
  const DWORD code = ::GetLastError();
  (void)::MoveFileExW(hidden.c_str(), full.c_str(), 0);  // a folder, say: back under its own name
  return failed("removing", path, code);
}

namespace {

platform::Expected<void> move(const Place& from, std::string_view name, const std::filesystem::path& from_path,
                              const Place& to, std::string_view to_name, const std::filesystem::path& to_path,
                              DWORD flags) {
  const std::string doing = "moving " + shown(from_path) + " to " + shown(to_path);
  auto wide = wide_name(name, from_path);
  if (!wide) return platform::unexpected(std::move(wide).error());
  auto wide_to = wide_name(to_name, to_path);
  if (!wide_to) return platform::unexpected(std::move(wide_to).error());
  if (auto own = require_own_entry(from, *wide, doing, from_path); !own) return own;
  if (::MoveFileExW(join(from.path, *wide).c_str(), join(to.path, *wide_to).c_str(), flags)) return {};
  return platform::unexpected(in_context(doing, platform::Error::from_win32(::GetLastError())));
}

}  // namespace

platform::Expected<void> Folder::move_new(std::string_view name, const Folder& to, std::string_view to_name) const {
  // Without MOVEFILE_REPLACE_EXISTING a taken target fails the move.
  return move(native_->place, name, path_of(name), to.native_->place, to_name, to.path_of(to_name), 0);
}

platform::Expected<void> Folder::move_over(std::string_view name, const Folder& to, std::string_view to_name) const {
  return move(native_->place, name, path_of(name), to.native_->place, to_name, to.path_of(to_name),
              MOVEFILE_REPLACE_EXISTING);
}

}  // namespace parley
