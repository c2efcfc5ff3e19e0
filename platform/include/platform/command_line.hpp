#pragma once

#include <string>
#include <vector>

namespace platform {

#if defined(_WIN32)
// This process's command line as the system keeps it (GetCommandLineW), split
// into words as CommandLineToArgvW splits it, each as UTF-8: the program's
// path first. The C runtime's argument vector has them in the ANSI code page,
// which cannot hold every character. Empty when the system gives none.
std::vector<std::string> system_command_line();
#endif

}  // namespace platform
