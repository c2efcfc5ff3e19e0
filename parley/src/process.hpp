#pragma once

// The process itself (the POSIX side in posix/process.cpp, the Windows side in
// windows/process.cpp).

#include <optional>
#include <string>
#include <vector>

namespace parley {

// Run first in main. A write to a reader that went away then fails with an
// error instead of killing the process, and a standard stream that came
// closed is held by a stand-in that fails every write, so that no file opened
// later can take its number and receive what was meant for the stream. Windows
// needs neither; there it puts the C runtime's streams in binary mode.
void prepare_process() noexcept;

// The arguments after the program's name, as UTF-8. POSIX hands them to main
// as they are; Windows gives main a lossy code-page form, so there they are
// read from the command line the process was started with.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// An environment variable as UTF-8; none when it is not set.
std::optional<std::string> environment_value(const char* name);

long process_id() noexcept;

}  // namespace parley
