#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/expected.hpp"

namespace parley {

// Writes `bytes` to tmp_dir/<final's name>.<random>, then renames it onto
// `final_path`, so a reader sees either nothing or the whole file.
platform::Expected<void> write_atomically(const std::filesystem::path& tmp_dir,
                                          const std::filesystem::path& final_path,
                                          std::string_view bytes);

// The whole file's bytes.
platform::Expected<std::string> read_whole_file(const std::filesystem::path& path);

// Everything on standard input, to its end.
platform::Expected<std::string> read_all_stdin();

// Writes the line and its "\n" to standard output in one go, unbuffered.
platform::Expected<void> print_line(std::string_view line);

}  // namespace parley
