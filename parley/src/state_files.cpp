/*
 * Moves whole byte strings between memory and files or the standard streams. Reads of files and of
 * standard input share read_to_end, and write_atomically goes through a temporary file that it
 * renames at the end. Descriptors are held in UniqueFd, which closes them on every return path, so
 * the functions that borrow a standard stream must release it before they return.
 */
#include "state_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "error_context.hpp"
#include "platform/fd.hpp"
#include "random_id.hpp"

namespace parley {

namespace {

platform::Expected<std::string> read_to_end(const platform::UniqueFd& fd) {
  std::string bytes;
  std::array<char, 8192> buffer;
  for (;;) {
    // Only a read of 0 bytes ends the loop; a short read does not. 20000 bytes could arrive as
    // 8192, 8192 and 3616, followed by the 0.
    auto got = platform::read_some(fd, buffer);
    if (!got) return platform::unexpected(std::move(got).error());
    if (*got == 0) return bytes;
    bytes.append(buffer.data(), *got);
  }
}

}  // namespace

platform::Expected<void> write_atomically(const std::filesystem::path& tmp_dir,
                                          const std::filesystem::path& final_path,
                                          std::string_view bytes) {
  auto suffix = random_hex(8);
  if (!suffix) return platform::unexpected(std::move(suffix).error());
  // The random suffix, as in "info.json.0123456789abcdef", lets several writers of the same final
  // name work side by side.
  const std::filesystem::path tmp_path =
      tmp_dir / (final_path.filename().string() + "." + *suffix);

  // O_EXCL makes open fail if the name is already taken, so another writer's file is never
  // truncated.
  platform::UniqueFd fd(::open(tmp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd) return platform::unexpected(errno_in_context("creating " + tmp_path.string(), errno));
  if (auto written = platform::write_all(fd, bytes); !written) {
    ::unlink(tmp_path.c_str());
    return platform::unexpected(in_context("writing " + tmp_path.string(), written.error()));
  }
  // The bytes are all written and the descriptor closed before the file gets its final name.
  // rename works only within one file system, so `tmp_dir` must be on the same one as
  // `final_path`.
  fd.reset();
  if (::rename(tmp_path.c_str(), final_path.c_str()) != 0) {
    // unlink can overwrite errno, so rename's code is kept for the report.
    const int code = errno;
    ::unlink(tmp_path.c_str());
    return platform::unexpected(errno_in_context("renaming into " + final_path.string(), code));
  }
  return {};
}

platform::Expected<std::string> read_whole_file(const std::filesystem::path& path) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return platform::unexpected(errno_in_context("opening " + path.string(), errno));
  auto bytes = read_to_end(fd);
  if (!bytes) return platform::unexpected(in_context("reading " + path.string(), bytes.error()));
  return bytes;
}

platform::Expected<std::string> read_all_stdin() {
  platform::UniqueFd in(STDIN_FILENO);
  auto bytes = read_to_end(in);
  in.release();  // standard input stays open for the process
  if (!bytes) return platform::unexpected(in_context("reading standard input", bytes.error()));
  return bytes;
}

platform::Expected<void> print_line(std::string_view line) {
  std::string bytes;
  bytes.reserve(line.size() + 1);
  bytes.append(line);
  bytes.push_back('\n');
  platform::UniqueFd out(STDOUT_FILENO);
  auto written = platform::write_all(out, bytes);
  // Released before the result is checked, so that a failed write does not close standard output
  // either.
  out.release();
  if (!written) return platform::unexpected(in_context("writing to standard output", written.error()));
  return {};
}

}  // namespace parley
