#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The operating system's id of the calling thread, as its tools show it (the
// kernel's thread id on Linux).
std::uint64_t current_thread_id() noexcept;

// Names the calling thread for debuggers and system tools. Where the system
// keeps only a short name, the longest prefix that fits is kept, cut at a
// UTF-8 character boundary. A name the system refuses leaves the old one.
void set_current_thread_name(std::string_view name) noexcept;

}  // namespace platform
