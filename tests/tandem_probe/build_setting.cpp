/*
 * Turns the build's TANDEM_PARLEY_EXECUTABLE macro into a value other code can call for.
 */
#include "build_setting.hpp"

#ifndef TANDEM_PARLEY_EXECUTABLE
#error "the build must define TANDEM_PARLEY_EXECUTABLE"
#endif

namespace probe {

std::string_view parley_executable_setting() noexcept { return TANDEM_PARLEY_EXECUTABLE; }

}  // namespace probe
