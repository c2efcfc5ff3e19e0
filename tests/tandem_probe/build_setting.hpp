#pragma once

#include <string_view>

namespace probe {

// The absolute path of the parley executable, fixed when the program is built.
// Each probe binary compiles its own definition; nothing else reads it.
std::string_view parley_executable_setting() noexcept;

}  // namespace probe
