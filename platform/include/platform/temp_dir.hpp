#pragma once

#include <filesystem>

#include "platform/expected.hpp"

namespace platform {

// A new folder directly inside the system's temporary-files folder (TMPDIR,
// else /tmp), mode 0700; on Windows the folder GetTempPathW names. Move-only;
// destruction removes it with all its content (read-only files included),
// never following a symbolic link out of it, and ignores every error.
class TempDir {
 public:
  static Expected<TempDir> create();

  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  // Absolute.
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  explicit TempDir(std::filesystem::path path) noexcept : path_(std::move(path)) {}
  void remove() noexcept;

  std::filesystem::path path_;  // empty once moved from
};

// The system's temporary-files folder as the platform reports it, absolute.
std::filesystem::path temp_directory();

}  // namespace platform
