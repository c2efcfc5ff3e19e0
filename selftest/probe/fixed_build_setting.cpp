// The build setting for probe selftests that link probe_pieces. Its backslash
// shows the replacement through make_home; nothing here is ever started.
#include "tandem_probe/build_setting.hpp"

std::string_view probe::parley_executable_setting() noexcept { return "/opt/tandem\\bin/parley"; }
