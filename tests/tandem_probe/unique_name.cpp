#include "tandem_probe/unique_name.hpp"

namespace probe {

std::string format_unique_name(std::string_view prefix, std::uint32_t pid, platform::EpochNanos nanos) {
  std::string name(prefix);
  name.push_back('_');
  name.append(std::to_string(pid));
  name.push_back('_');
  name.append(platform::decimal(nanos));
  return name;
}

std::string unique_name(std::string_view prefix) {
  const platform::EpochNanos nanos = platform::unix_time_nanos();
  return format_unique_name(prefix, platform::process_id(), nanos);
}

}  // namespace probe
