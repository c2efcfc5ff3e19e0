// The child tool of the process tests, built for Windows: the same modes as
// child_tool.cpp where they apply, read and written with Windows calls (the
// arguments through CommandLineToArgvW, output as UTF-8 bytes), and these of
// Windows alone:
//
//   write-handle N TEXT  writes TEXT to the handle whose value is N, then says
//                        "wrote" or "failed" on stdout
//   spawn-sleeper        starts "sleep 60000" of itself through the platform
//                        layer, says its process id and "\n", then waits for
//                        the end of its stdin

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.hpp"

namespace {

std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), needed, nullptr, nullptr);
  return out;
}

// WriteFile may take fewer bytes than it was offered, so the loop drops what was written and
// offers the rest. A failed write, as when the parent has closed its reading end, ends the whole
// process with code 120. Empty input writes nothing.
void write_handle(DWORD which, std::string_view bytes) {
  HANDLE out = ::GetStdHandle(which);
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!::WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) ::ExitProcess(120);
    bytes.remove_prefix(written);
  }
}

void say(std::string_view bytes) { write_handle(STD_OUTPUT_HANDLE, bytes); }

// ReadFile on a pipe whose writers are all gone fails rather than returning 0 bytes, so a failure
// and an empty read both count as the end of input.
std::string read_all_stdin() {
  std::string input;
  char buffer[4096];
  HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(in, buffer, sizeof buffer, &got, nullptr) || got == 0) return input;
    input.append(buffer, got);
  }
}

// Splits the wide command line, so characters outside the ANSI code page survive. The program name
// stays at index 0. The words lie in one block from CommandLineToArgvW, which is released only
// after every word has been copied.
std::vector<std::string> arguments() {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(narrow(words[i]));
  ::LocalFree(words);
  return out;
}

std::string env_value(const wchar_t* name, const char* otherwise) {
  // Room for the longest value Windows allows, 32767 characters, and its terminator.
  wchar_t value[32768];
  const DWORD length = ::GetEnvironmentVariableW(name, value, 32768);
  if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return otherwise;
  return narrow(std::wstring_view(value, length));
}

// Alternates chunks of up to 4096 bytes, so a parent that drains only one pipe gets stuck once the
// other is full. With 5000 and 0, stdout gets 4096 and then 904 bytes, and the empty stderr pieces
// write nothing.
void flood(std::size_t out_bytes, std::size_t err_bytes) {
  const std::string out_chunk(4096, 'o');
  const std::string err_chunk(4096, 'e');
  while (out_bytes > 0 || err_bytes > 0) {
    const std::size_t out_now = std::min(out_bytes, out_chunk.size());
    const std::size_t err_now = std::min(err_bytes, err_chunk.size());
    write_handle(STD_OUTPUT_HANDLE, std::string_view(out_chunk).substr(0, out_now));
    write_handle(STD_ERROR_HANDLE, std::string_view(err_chunk).substr(0, err_now));
    out_bytes -= out_now;
    err_bytes -= err_now;
  }
}

void list_environment() {
  wchar_t* block = ::GetEnvironmentStringsW();
  std::string listing;
  // The block is a run of terminated strings closed by an empty one, so each step skips the entry
  // and its terminator.
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wstring_view(entry).size() + 1) {
    listing += narrow(entry) + "\n";
  }
  ::FreeEnvironmentStringsW(block);
  say(listing);
}

// Plays a hook check whose behaviour comes from CHILD_TOOL_HOOK. Stdin is read to its end before
// anything is written, so the parent must close its side to get an answer. "exit-3" still gives
// the full report and changes only the exit code.
int hook_check() {
  const std::string behaviour = env_value(L"CHILD_TOOL_HOOK", "");
  const std::string input = read_all_stdin();
  if (behaviour == "invalid-utf8") {
    // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
    // one.
    say("a\xFF"
        "b");
    return 0;
  }
  // 1 << 20 is 1048576 bytes, or 256 chunks, all written before the first byte of stdout.
  if (behaviour == "flood-stderr") flood(0, 1 << 20);
  say("stdin=" + input + "\nPARLEY_SESSION_ID=" + env_value(L"PARLEY_SESSION_ID", "unset") + "\n");
  return behaviour == "exit-3" ? 3 : 0;
}

// An inherited handle has the same value in the child as in the parent, so the parent can pass the
// number as decimal text and learn from the answer whether a write through it works here.
void write_to_handle(const std::string& value, std::string_view text) {
  auto* handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::strtoull(value.c_str(), nullptr, 10)));
  DWORD written = 0;
  const bool wrote = ::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  say(wrote ? "wrote" : "failed");
}

int spawn_sleeper() {
  wchar_t self[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  auto sleeper = platform::Command(std::filesystem::path(std::wstring(self, length))).arg("sleep").arg("60000").spawn();
  // 124 marks a sleeper that could not be started, apart from 120 for a failed write and 125 for
  // bad arguments.
  if (!sleeper) return 124;
  say(std::to_string(sleeper->pid()) + "\n");
  // Keeps this process alive, with `sleeper` still in scope, until the parent closes stdin or ends
  // this process.
  read_all_stdin();
  return 0;
}

}  // namespace

int main() {
  const std::vector<std::string> args = arguments();
  if (args.size() < 2) return 125;
  // The view points into `args`, which lives until main returns. Sizes below count the program
  // name and the mode, so 4 means two further arguments; a wrong count falls through to 125.
  const std::string_view mode = args[1];
  if (mode == "args") {
    for (std::size_t i = 2; i < args.size(); ++i) say(args[i] + "\n");
  } else if (mode == "env") {
    list_environment();
  } else if (mode == "echo") {
    say(read_all_stdin());
    write_handle(STD_ERROR_HANDLE, "done");
  } else if (mode == "flood" && args.size() == 4) {
    flood(std::strtoull(args[2].c_str(), nullptr, 10), std::strtoull(args[3].c_str(), nullptr, 10));
  } else if (mode == "close-stdin") {
    ::CloseHandle(::GetStdHandle(STD_INPUT_HANDLE));
    say("closed\n");
  } else if (mode == "exit" && args.size() == 3) {
    // The full 32 bits: "0xC0000005" ends as an access violation would.
    ::ExitProcess(static_cast<UINT>(std::strtoul(args[2].c_str(), nullptr, 0)));
  } else if (mode == "sleep" && args.size() == 3) {
    ::Sleep(static_cast<DWORD>(std::strtoul(args[2].c_str(), nullptr, 10)));
  } else if (mode == "hook-check") {
    return hook_check();
  } else if (mode == "write-handle" && args.size() == 4) {
    write_to_handle(args[2], args[3]);
  } else if (mode == "spawn-sleeper") {
    return spawn_sleeper();
  } else {
    return 125;
  }
  return 0;
}
