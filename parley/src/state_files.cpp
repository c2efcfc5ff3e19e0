/*
 * Moves whole files and streams in and out of memory under fixed limits. Writing goes through a
 * temporary file and a move; reading goes through read_bounded, which files and standard input
 * share. Readers have three outcomes: an error, an empty optional for too much data, or the bytes,
 * which may be an empty string.
 */
#include "parley/src/state_files.hpp"

#include <algorithm>
#include <array>

#include "parley/src/error_context.hpp"
#include "parley/src/random_id.hpp"
#include "parley/src/std_streams.hpp"

namespace parley {

platform::Expected<void> write_atomically(const Folder& tmp, const Folder& to, std::string_view name,
                                          std::string_view bytes, Replace replace) {
  // The random suffix keeps two writers of the same `name` from colliding in `tmp`.
  auto suffix = random_hex(8);
  if (!suffix) return platform::unexpected(std::move(suffix).error());
  const std::string tmp_name = std::string(name) + "." + *suffix;

  auto file = tmp.create_file(tmp_name);
  if (!file) return platform::unexpected(std::move(file).error());
  auto written = file->write_all(bytes);
  { File closed = std::move(*file); }
  if (written) {
    written = replace == Replace::Yes ? tmp.move_over(tmp_name, to, name) : tmp.move_new(tmp_name, to, name);
  }
  // Runs after a failed write or a failed move. Its own result is dropped so that the caller gets
  // the first error.
  if (!written) (void)tmp.remove_file(tmp_name);
  return written;
}

platform::Expected<std::optional<std::string>> read_bounded(const ReadSome& read_some, std::size_t limit,
                                                            std::size_t expected) {
  std::string bytes;
  bytes.reserve(std::min(expected, limit + 1));
  std::array<char, 8192> buffer;
  for (;;) {
    auto got = read_some(buffer);
    if (!got) return platform::unexpected(std::move(got).error());
    if (*got == 0) return std::optional(std::move(bytes));
    // bytes.size() never exceeds `limit`, so the subtraction cannot wrap, as adding could. With a
    // limit of 10 and 8 bytes held, 2 more fit and 3 give the empty result.
    if (*got > limit - bytes.size()) return std::optional<std::string>();
    // Grow by doubling, but never past the limit.
    if (bytes.size() + *got > bytes.capacity()) {
      // The check above ensures that `limit` is enough room for this append.
      bytes.reserve(std::min(limit, std::max(bytes.capacity() * 2, bytes.size() + *got)));
    }
    bytes.append(buffer.data(), *got);
  }
}

platform::Expected<std::optional<std::string>> read_file(const File& file, std::size_t limit) {
  auto size = file.size();
  if (!size) return platform::unexpected(std::move(size).error());
  // Refuses an oversized file before reading it; read_bounded still counts, since the file may
  // grow meanwhile.
  if (*size > limit) return std::optional<std::string>();
  const auto expected = static_cast<std::size_t>(*size) + 1;
  return read_bounded([&](std::span<char> buffer) { return file.read_some(buffer); }, limit, expected);
}

platform::Expected<std::optional<std::string>> read_standard_input(std::size_t limit) {
  auto bytes = read_bounded(read_stdin_some, limit);
  if (!bytes) return platform::unexpected(in_context("reading standard input", bytes.error()));
  return bytes;
}

platform::Expected<void> print_line(std::string&& text) {
  // Added in place so that text and line end go out in one write; pop_back then restores the
  // caller's string.
  text.push_back('\n');
  auto written = write_stdout(text);
  text.pop_back();
  if (!written) return platform::unexpected(in_context("writing to standard output", written.error()));
  return {};
}

}  // namespace parley
