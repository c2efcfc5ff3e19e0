#pragma once

// What parley says on standard error: one line per problem, whatever text
// from outside (names, ids, paths, a parser's message) it holds.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace parley {

// Untrusted text longer than this is shown with its middle left out.
inline constexpr std::size_t kShownBytes = 512;

// Untrusted text made safe inside a one-line message: control characters,
// C1 controls and bytes that are not UTF-8 become escapes ("\n", "\x1b"),
// a backslash or a quote is escaped, and past kShownBytes the middle is cut.
// A Windows path keeps its backslashes, which can only be separators there.
std::string shown(std::string_view text);
std::string shown(const std::filesystem::path& path);
inline std::string shown(const std::string& text) { return shown(std::string_view(text)); }
inline std::string shown(const char* text) { return shown(std::string_view(text)); }

// shown() in single quotes: for names and ids.
std::string in_quotes(std::string_view text);

// "parley: error: <description>" on standard error, as one line.
void report_error(const platform::Error& error);

// "parley: warning: <message>" on standard error, as one line.
void report_warning(std::string_view message);

}  // namespace parley
