#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace selftest {

// What the recording parley prints when run with `args` and the test's
// environment for `home` (no separator at its end): PARLEY_SESSION_ID as
// `session_id` (unset without one), and `input` as its stdin (a listener's,
// not read, without one).
inline std::string parley_record(const std::vector<std::string>& args, const std::string& home,
                                 const std::optional<std::string>& session_id,
                                 const std::optional<std::string>& input) {
  std::string record;
  for (const auto& arg : args) record += "arg " + arg + "\n";
  // The state folder joined with the platform's own separator.
  const std::string state = (std::filesystem::path(home) / ".kiv").string();
  record += "HOME=" + home + "\nUSERPROFILE=" + home + "\nKIV_HOME=" + state + "\n";
  record += session_id ? "PARLEY_SESSION_ID=" + *session_id + "\n" : "PARLEY_SESSION_ID unset\n";
  if (input) record += "stdin=" + *input;
  return record;
}

}  // namespace selftest
