/*
 * Keeps a message queue in which each message is one file and its folder shows its state. enqueue
 * builds a sortable name and has write_atomically place the finished file in pending/.
 * claim_pending lists pending/ once, then takes the names in order: it renames the file into
 * claimed/, reads it there, passes the body to `deliver` and deletes it. Senders and consumers
 * share no lock here; the atomic rename decides who gets a message.
 */
#include "message_queue.hpp"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include "error_context.hpp"
#include "random_id.hpp"
#include "state_files.hpp"

namespace parley {

namespace {

platform::Expected<std::string> message_name(std::string_view sender) {
  auto random = random_hex(8);
  if (!random) return platform::unexpected(std::move(random).error());
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  char prefix[48];
  // The prefix takes 20 + 1 + 10 + 1 = 32 characters, so it fits in 48 with its NUL. Fixed widths
  // make text order match number order; unpadded, "10" would sort before "9".
  std::snprintf(prefix, sizeof prefix, "%020lld-%010d-", static_cast<long long>(nanos),
                static_cast<int>(::getpid()));
  return std::string(prefix) + *random + "-" + std::string(sender);
}

// The names in pending/, sorted; files still being written never appear here.
platform::Expected<std::vector<std::string>> pending_names(const std::filesystem::path& pending) {
  DIR* dir = ::opendir(pending.c_str());
  if (dir == nullptr) return platform::unexpected(errno_in_context("listing " + pending.string(), errno));
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure, so only errno, cleared beforehand, tells
  // the two apart.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  const int code = errno;
  ::closedir(dir);
  if (code != 0) return platform::unexpected(errno_in_context("listing " + pending.string(), code));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

platform::Expected<void> enqueue(const SessionPaths& session, std::string_view sender,
                                 std::string_view body) {
  auto name = message_name(sender);
  if (!name) return platform::unexpected(std::move(name).error());
  return write_atomically(session.tmp, session.pending / *name, body);
}

platform::Expected<void> claim_pending(
    const SessionPaths& session,
    const std::function<platform::Expected<void>(std::string_view body)>& deliver) {
  auto names = pending_names(session.pending);
  if (!names) return platform::unexpected(std::move(names).error());
  // The list is a snapshot: a message queued after the listing waits for the next call.
  for (const std::string& name : *names) {
    const std::filesystem::path from = session.pending / name;
    const std::filesystem::path to = session.claimed / name;
    if (::rename(from.c_str(), to.c_str()) != 0) {
      // access below can overwrite errno, so rename's code is kept first. ENOENT while the source
      // still exists points at the target side, such as a missing claimed/, and is reported.
      const int code = errno;
      // The message gone from pending/ means another consumer claimed it first.
      if (code == ENOENT && ::access(from.c_str(), F_OK) != 0) continue;
      return platform::unexpected(errno_in_context("claiming " + from.string(), code));
    }
    auto body = read_whole_file(to);
    if (!body) return platform::unexpected(std::move(body).error());
    if (auto delivered = deliver(*body); !delivered) return delivered;
    ::unlink(to.c_str());
  }
  return {};
}

}  // namespace parley
