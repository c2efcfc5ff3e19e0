#include "parley/src/message_queue.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "parley/src/diagnostics.hpp"
#include "parley/src/limits.hpp"
#include "parley/src/process.hpp"
#include "parley/src/random_id.hpp"
#include "parley/src/state_files.hpp"
#include "parley/src/state_layout.hpp"

namespace parley {

namespace {

using platform::ErrorKind;

platform::Expected<std::string> message_name(std::string_view sender) {
  auto random = random_hex(8);
  if (!random) return platform::unexpected(std::move(random).error());
  const auto nanos =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  char prefix[48];
  std::snprintf(prefix, sizeof prefix, "%020lld-%010ld-", static_cast<long long>(nanos), process_id());
  return std::string(prefix) + *random + "-" + std::string(sender);
}

// The entries' names, oldest message first; hidden names are not ours.
platform::Expected<std::vector<std::string>> queued_names(const Folder& folder) {
  auto names = folder.entry_names();
  if (!names) return names;
  std::erase_if(*names, [](const std::string& name) { return name.front() == '.'; });
  std::sort(names->begin(), names->end());
  return names;
}

// An entry that could not be opened as a message is set aside rather than
// failing the round; the system's own failures still fail it.
bool is_refused(const platform::Error& error) noexcept {
  return error.kind() == ErrorKind::InvalidData || error.kind() == ErrorKind::PermissionDenied;
}

std::string too_large(const Folder& folder, const std::string& name) {
  return shown(folder.path_of(name)) + " is larger than " + in_mib(kMaxBodyBytes);
}

class Round {
 public:
  Round(const Session& session, Folder pending, Folder claimed, const Deliver& deliver) noexcept
      : session_(session), pending_(std::move(pending)), claimed_(std::move(claimed)), deliver_(deliver) {}

  // Gives back every claimed message whose consumer is gone.
  platform::Expected<void> take_back_abandoned() {
    auto names = queued_names(claimed_);
    if (!names) return platform::unexpected(std::move(names).error());
    for (const std::string& name : *names) {
      auto file = claimed_.open_file(name);
      if (!file) {
        if (file.error().kind() == ErrorKind::NotFound) continue;
        if (!is_refused(file.error())) return platform::unexpected(std::move(file).error());
        if (auto aside = set_aside(claimed_, name, file.error().description()); !aside) return aside;
        continue;
      }
      auto locked = file->try_lock();
      if (!locked) return platform::unexpected(std::move(locked).error());
      if (!*locked) continue;  // its consumer is delivering it
      // Gone meanwhile means its consumer finished it before letting go.
      auto moved = claimed_.move_new(name, pending_, name);
      if (!moved && moved.error().kind() != ErrorKind::NotFound) return moved;
    }
    return {};
  }

  platform::Expected<void> deliver_all() {
    auto names = queued_names(pending_);
    if (!names) return platform::unexpected(std::move(names).error());
    for (const std::string& name : *names) {
      if (auto delivered = deliver_one(name); !delivered) return delivered;
    }
    return {};
  }

 private:
  platform::Expected<void> deliver_one(const std::string& name) {
    auto file = pending_.open_file(name);
    if (!file) {
      if (file.error().kind() == ErrorKind::NotFound) return {};  // another consumer has it
      if (!is_refused(file.error())) return platform::unexpected(std::move(file).error());
      return set_aside(pending_, name, file.error().description());
    }
    auto locked = file->try_lock();
    if (!locked) return platform::unexpected(std::move(locked).error());
    if (!*locked) return {};  // another consumer is claiming it
    auto size = file->size();
    if (!size) return platform::unexpected(std::move(size).error());
    if (*size > kMaxBodyBytes) return set_aside(pending_, name, too_large(pending_, name));
    auto claimed = pending_.move_new(name, claimed_, name);
    if (!claimed) {
      // Already delivered by the consumer that held the lock before us.
      if (claimed.error().kind() == ErrorKind::NotFound) return {};
      return claimed;
    }

    // Ours now, and locked until `file` closes: removed once delivered,
    // given back otherwise.
    auto body = read_file(*file, kMaxBodyBytes);
    if (!body) {
      give_back(name);
      return platform::unexpected(std::move(body).error());
    }
    if (!*body) return set_aside(claimed_, name, too_large(claimed_, name));  // it grew
    if (auto delivered = deliver_(std::move(**body)); !delivered) {
      give_back(name);
      return platform::unexpected(delivered.error().in_context("the message stays queued"));
    }
    return claimed_.remove_file(name);
  }

  // Should this fail, the message stays in claimed/ with its lock about to be
  // freed, and the next round takes it back all the same.
  void give_back(const std::string& name) { (void)claimed_.move_new(name, pending_, name); }

  platform::Expected<void> set_aside(const Folder& from, const std::string& name, const std::string& why) {
    auto aside = open_part(session_, kSetAsideFolder);
    if (!aside) return platform::unexpected(std::move(aside).error());
    auto moved = from.move_new(name, *aside, name);
    if (!moved && moved.error().kind() == ErrorKind::AlreadyExists) {
      auto suffix = random_hex(4);
      if (!suffix) return platform::unexpected(std::move(suffix).error());
      moved = from.move_new(name, *aside, name + "." + *suffix);
    }
    if (!moved) {
      // Another consumer set it aside first.
      if (moved.error().kind() == ErrorKind::NotFound) return {};
      return moved;
    }
    report_warning(why + "; set aside in " + std::string(kSetAsideFolder) + "/");
    return {};
  }

  const Session& session_;
  Folder pending_;
  Folder claimed_;
  const Deliver& deliver_;
};

}  // namespace

platform::Expected<void> enqueue(const Session& session, std::string_view sender, std::string_view body) {
  auto name = message_name(sender);
  if (!name) return platform::unexpected(std::move(name).error());
  auto tmp = open_part(session, kTmpFolder);
  if (!tmp) return platform::unexpected(std::move(tmp).error());
  auto pending = open_part(session, kPendingFolder);
  if (!pending) return platform::unexpected(std::move(pending).error());
  return write_atomically(*tmp, *pending, *name, body, Replace::No);
}

platform::Expected<void> deliver_pending(const Session& session, const Deliver& deliver) {
  auto pending = open_part(session, kPendingFolder);
  if (!pending) return platform::unexpected(std::move(pending).error());
  auto claimed = open_part(session, kClaimedFolder);
  if (!claimed) return platform::unexpected(std::move(claimed).error());
  Round round(session, std::move(*pending), std::move(*claimed), deliver);
  if (auto taken_back = round.take_back_abandoned(); !taken_back) return taken_back;
  return round.deliver_all();
}

}  // namespace parley
