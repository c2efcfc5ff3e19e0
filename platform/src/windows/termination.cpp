#include "platform/termination.hpp"

#include <cstdlib>
#include <mutex>

#include "held_children.hpp"
#include "remove_tree.hpp"
#include "teardown_registry.hpp"
#include "win32.hpp"

namespace platform {

namespace {

bool ends_the_process(DWORD event) noexcept {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT;
}

BOOL WINAPI on_console_control(DWORD event) { return detail::handle_console_control(event) ? TRUE : FALSE; }

}  // namespace

namespace detail {

bool handle_console_control(unsigned long event) noexcept {
  if (!ends_the_process(event)) return false;
  teardown_decided().lock();

  // Held until the process ends: no child starts, is ended or is released
  // after this, so each handle in the table is open.
  auto& children = held_children();
  children.lock.lock();
  for (const HANDLE process : children.processes) ::TerminateProcess(process, 1);
  // Until they are gone, their open files would keep the folders from going.
  for (const HANDLE process : children.processes) ::WaitForSingleObject(process, INFINITE);

  auto& held = registered_folders();
  held.lock.lock();
  for (const auto& path : held.paths) remove_tree(path);

  // Not handled here: the default handler ends the process.
  return false;
}

}  // namespace detail

Expected<void> tear_down_on_termination_signals() {
  if (!::SetConsoleCtrlHandler(on_console_control, TRUE)) return unexpected(win32::last_error());
  // Without it an exit could race a teardown; the teardown works all the same.
  // ExitProcess runs no atexit function, so the default handling's exit after
  // a teardown never comes here.
  (void)std::atexit(detail::hold_off_teardown);
  return {};
}

}  // namespace platform
