#pragma once

// The state folder's files, reached only relative to an open folder and never
// through a link, so that nothing planted inside the state folder can send a
// read or a write elsewhere. Every system call on files lives behind this
// header (the POSIX side in posix/folder.cpp).
//
// Errors name the path. A caller branches on the kind:
//   NotFound       the entry is not there (or went away meanwhile)
//   AlreadyExists  the target of a create or a move_new is taken
//   InvalidData    refused: a link, or not the kind of entry asked for
//   anything else  the system's own failure

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/expected.hpp"
#include "parley/src/utf8_path.hpp"

namespace parley {

enum class Missing {
  Fail,    // NotFound
  Create,  // made, then opened
};

// One open regular file. Move-only; closing it releases its lock.
class File {
 public:
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // One read of up to buffer.size() bytes; 0 at the end.
  platform::Expected<std::size_t> read_some(std::span<char> buffer) const;
  platform::Expected<void> write_all(std::string_view bytes) const;
  platform::Expected<std::uint64_t> size() const;

  // An exclusive lock, taken without waiting: false while another open file
  // holds it. It lasts until this File closes or the process ends, however it
  // ends, which is what lets others tell a dead holder from a live one.
  platform::Expected<bool> try_lock() const;

  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  friend class Folder;
  struct Native;
  File(std::unique_ptr<Native> native, std::filesystem::path path) noexcept;

  std::unique_ptr<Native> native_;
  std::filesystem::path path_;
};

// One open folder. Move-only.
class Folder {
 public:
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  // The folder at `path`, links on the way followed: the path is the user's
  // choice. Missing::Create makes it and its parents.
  static platform::Expected<Folder> open_path(const std::filesystem::path& path, Missing missing);

  // The sub-folder `name`; a link there is refused.
  platform::Expected<Folder> open_folder(std::string_view name, Missing missing) const;

  // A new, empty regular file; fails if any entry has the name, a link too.
  platform::Expected<File> create_file(std::string_view name) const;

  // An existing regular file, for reading. A link, a FIFO, a device or a
  // folder is refused without blocking and without touching what it names.
  platform::Expected<File> open_file(std::string_view name) const;

  // A regular file to lock: the existing one, else a new one made exclusively.
  platform::Expected<File> open_lock_file(std::string_view name, Missing missing) const;

  // The names of the entries, "." and ".." left out, in no set order.
  platform::Expected<std::vector<std::string>> entry_names() const;

  // Whether an entry of any kind has the name; a link is not followed.
  platform::Expected<bool> has_entry(std::string_view name) const;

  // Removes the entry (not a folder).
  platform::Expected<void> remove_file(std::string_view name) const;

  // Moves the entry itself (never what a link names) to `to`/`to_name`.
  // move_new fails with AlreadyExists when the target is taken; move_over
  // replaces it. Both are atomic: the entry is in one place or the other.
  platform::Expected<void> move_new(std::string_view name, const Folder& to, std::string_view to_name) const;
  platform::Expected<void> move_over(std::string_view name, const Folder& to, std::string_view to_name) const;

  // For messages only.
  const std::filesystem::path& path() const noexcept { return path_; }
  std::filesystem::path path_of(std::string_view name) const { return path_ / path_from_utf8(name); }

 private:
  struct Native;
  Folder(std::unique_ptr<Native> native, std::filesystem::path path) noexcept;

  std::unique_ptr<Native> native_;
  std::filesystem::path path_;
};

}  // namespace parley
