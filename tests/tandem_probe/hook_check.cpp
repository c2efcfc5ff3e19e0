#include "tandem_probe/hook_check.hpp"

#include <nlohmann/json.hpp>

#include "tandem_probe/child_result.hpp"
#include "harness/failure.hpp"
#include "tandem_probe/launcher.hpp"
#include "tandem_probe/reaped_child.hpp"
#include "platform/utf8.hpp"

namespace probe {

std::string hook_payload(std::string_view session_id) {
  // The id comes from a file another program wrote: written as a JSON string
  // it cannot change the payload's structure. Bytes that are not UTF-8 become
  // U+FFFD here instead of throwing; PARLEY_SESSION_ID still gets them as they are.
  nlohmann::json payload = nlohmann::json::object();
  payload["session_id"] = std::string(session_id);
  return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

HookCheckResult run_hook_check(const std::filesystem::path& home, std::string_view session_id,
                               std::source_location where) {
  const std::string payload = hook_payload(session_id);

  // Like every parley process the test holds, it is killed and reaped if a
  // later step fails.
  ReapedChild child(harness::expect(hook_check_command(home, session_id).spawn(), "spawn hook-check failed", where));
  if (child->stdin_pipe() == nullptr) harness::fail_absent(where);

  ChildResult result =
      harness::expect(collect_result(child.get(), payload, std::nullopt, where), "wait hook-check failed", where);
  return HookCheckResult{platform::replace_invalid_utf8(result.stdout_bytes), result.exit_code};
}

}  // namespace probe
