/*
 * Holds the probe's executable path in a string that ScopedParleyPath swaps and restores; nested
 * scopes must end in reverse order.
 */
#include "probe/parley_path_override.hpp"

#include <utility>

#include "tandem_probe/build_setting.hpp"

namespace {

std::string g_parley_path = CHILD_TOOL_PATH;

}  // namespace

// The view is good only until the next swap.
std::string_view probe::parley_executable_setting() noexcept { return g_parley_path; }

namespace selftest {

ScopedParleyPath::ScopedParleyPath(std::string path) : saved_(std::exchange(g_parley_path, std::move(path))) {}

ScopedParleyPath::~ScopedParleyPath() { g_parley_path = std::move(saved_); }

}  // namespace selftest
