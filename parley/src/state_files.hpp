#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "parley/src/folder.hpp"
#include "platform/expected.hpp"

namespace parley {

enum class Replace { No, Yes };

// Writes `bytes` to a new file in `tmp`, then moves it to `to`/`name`, so a
// reader sees either nothing or the whole file. With Replace::No an existing
// `name` fails the move (AlreadyExists) and stays as it was.
platform::Expected<void> write_atomically(const Folder& tmp, const Folder& to, std::string_view name,
                                          std::string_view bytes, Replace replace);

using ReadSome = std::function<platform::Expected<std::size_t>(std::span<char>)>;

// Reads to the end, holding at most `limit` bytes: empty when there is more.
// `expected` is a size hint for the first allocation.
platform::Expected<std::optional<std::string>> read_bounded(const ReadSome& read_some, std::size_t limit,
                                                            std::size_t expected = 0);

// The whole file, or empty when it holds more than `limit` bytes. Room for
// one more byte is kept, so a line end can be added without a copy.
platform::Expected<std::optional<std::string>> read_file(const File& file, std::size_t limit);

// Standard input to its end, or empty when it holds more than `limit` bytes.
platform::Expected<std::optional<std::string>> read_standard_input(std::size_t limit);

// Writes the text and a "\n" to standard output in one go, unbuffered.
platform::Expected<void> print_line(std::string&& text);

}  // namespace parley
