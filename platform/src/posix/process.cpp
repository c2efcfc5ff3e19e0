#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>
#include <unordered_map>

#include "held_children.hpp"

// POSIX leaves this declaration to the program. It has to stand outside the namespace, or it would
// name a different variable.
extern char** environ;

namespace platform {

namespace {

constexpr int kStdin = 0;
constexpr int kStdout = 1;
constexpr int kStderr = 2;

// The strings reach the child as C strings, which end at the first NUL, so a value holding one
// would arrive cut short.
bool holds_nul(std::string_view text) noexcept { return text.find('\0') != std::string_view::npos; }

Error invalid_input(std::string message) { return Error::custom(ErrorKind::InvalidInput, std::move(message)); }

// A process that ended has either a code or a signal: after exit(3) code is 3 and signal stays
// unset, after SIGKILL signal is 9 and code stays unset.
ExitStatus decode_status(int raw) noexcept {
  ExitStatus status;
  if (WIFEXITED(raw)) status.code = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) status.signal = WTERMSIG(raw);
  return status;
}

// The descriptors 0..2 of the child are written by the file actions, so a
// child-side end that happens to sit there (this process runs with one of its
// standard streams closed) is moved above them first.
Expected<UniqueFd> above_standard_streams(UniqueFd fd) {
  if (fd.get() > kStderr) return fd;
  // Takes the lowest free number from 3 up; the old descriptor closes when `fd` goes out of scope.
  // Without the move, a stdout end sitting at 0 would be overwritten by the action that sets up
  // the child's stdin before it could be copied to 1.
  const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, kStderr + 1);
  if (moved < 0) return unexpected(Error::from_errno(errno));
  return UniqueFd(moved);
}

// The two ends of one standard stream's pipe.
struct StreamPipe {
  // The end this process keeps: the write end for stdin, the read end for stdout and stderr.
  UniqueFd parent;
  UniqueFd child;
};

Expected<StreamPipe> make_stream_pipe(int target) {
  int ends[2];
  // Close-on-exec keeps both ends out of other programs started meanwhile. The copy that dup2
  // makes in the child does not carry the flag, so the stream itself survives the exec.
  if (::pipe2(ends, O_CLOEXEC) != 0) return unexpected(Error::from_errno(errno));
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);
  const bool child_reads = target == kStdin;
  // Moves from just one of the two ends; the return statement below hands out the other.
  auto child = above_standard_streams(child_reads ? std::move(read_end) : std::move(write_end));
  if (!child) return unexpected(std::move(child).error());
  return StreamPipe{child_reads ? std::move(write_end) : std::move(read_end), std::move(*child)};
}

class FileActions {
 public:
  FileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() {
    // Only an initialised object may be destroyed, so a failed init must skip this.
    if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
  }

  bool ok() const noexcept { return ok_; }
  posix_spawn_file_actions_t* get() noexcept { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ok_ = false;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { ok_ = ::posix_spawnattr_init(&attributes_) == 0; }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() {
    if (ok_) ::posix_spawnattr_destroy(&attributes_);
  }

  bool ok() const noexcept { return ok_; }
  posix_spawnattr_t* get() noexcept { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
  bool ok_ = false;
};

// The child runs with SIGPIPE at its default action and nothing blocked,
// whatever this process chose for itself.
int prepare_attributes(SpawnAttributes& attributes) {
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigset_t empty;
  sigemptyset(&empty);
  // These functions return the error number instead of setting errno, so it is passed straight on.
  if (int rc = ::posix_spawnattr_setsigdefault(attributes.get(), &defaults)) return rc;
  if (int rc = ::posix_spawnattr_setsigmask(attributes.get(), &empty)) return rc;
  // The two sets take effect only when their flags are set as well.
  const short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  return ::posix_spawnattr_setflags(attributes.get(), flags);
}

std::string_view entry_name(std::string_view entry) noexcept { return entry.substr(0, entry.find('=')); }

// This process's environment with each name once (getenv takes the first
// match, so the first occurrence stays where it is), then every set entry
// replacing the one of its name in place or appended in order.
std::vector<std::string> build_environment(const std::vector<std::pair<std::string, std::string>>& sets) {
  std::vector<std::string> entries;
  std::unordered_map<std::string, std::size_t> position;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    // The index is taken before the append, so it is the place the new entry is about to get. For
    // a name seen before, the map stays unchanged and the entry is dropped.
    auto [where, fresh] = position.try_emplace(std::string(entry_name(text)), entries.size());
    if (fresh) entries.emplace_back(text);
  }
  // With A=1 and B=2 inherited, setting B=3 and C=4 gives A=1, B=3, C=4. When a name is set twice,
  // the later value wins.
  for (const auto& [name, value] : sets) {
    std::string entry = name + "=" + value;
    auto [where, fresh] = position.try_emplace(name, entries.size());
    if (fresh) {
      entries.push_back(std::move(entry));
    } else {
      entries[where->second] = std::move(entry);
    }
  }
  return entries;
}

// The pointers borrow from `texts`, which must outlive them and stay unchanged until the spawn is
// done. The closing null marks the end of the list for posix_spawn.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

namespace detail {

HeldChildren& held_children() noexcept {
  static HeldChildren* const table = new HeldChildren;
  return *table;
}

}  // namespace detail

// A child ended by a signal has no code and gives -1, which no normal exit can produce.
std::int32_t exit_code(const ExitStatus& status) noexcept { return status.code ? *status.code : -1; }

// --- Child ---

Child::Child(int pid, UniqueFd in, UniqueFd out, UniqueFd err) noexcept
    : pid_(pid), held_(true), stdin_(std::move(in)), stdout_(std::move(out)), stderr_(std::move(err)) {}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      held_(std::exchange(other.held_, false)),
      status_(std::exchange(other.status_, std::nullopt)),
      stdin_(std::move(other.stdin_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    release_hold();
    pid_ = std::exchange(other.pid_, -1);
    held_ = std::exchange(other.held_, false);
    status_ = std::exchange(other.status_, std::nullopt);
    stdin_ = std::move(other.stdin_);
    stdout_ = std::move(other.stdout_);
    stderr_ = std::move(other.stderr_);
  }
  return *this;
}

// Only the descriptors and the hold go; the process runs on and stays unreaped.
Child::~Child() { release_hold(); }

void Child::release_hold() noexcept {
  if (!held_) return;
  auto& table = detail::held_children();
  std::lock_guard guard(table.lock);
  table.pids.erase(pid_);
  held_ = false;
}

void Child::reaped(int raw) noexcept {
  status_ = decode_status(raw);
  detail::held_children().pids.erase(pid_);
  held_ = false;
}

Error Child::wait_failed(int code) {
  // ECHILD: the pid is no child of ours any more (SIGCHLD ignored, or reaped
  // elsewhere) and may already name another process.
  if (code == ECHILD) {
    detail::held_children().pids.erase(pid_);
    held_ = false;
  }
  return Error::from_errno(code);
}

// Lends the descriptor without giving it up: the pointer leads into this object and must not
// outlive it. Null means that stdin is not piped or no longer held.
const UniqueFd* Child::stdin_pipe() const noexcept { return stdin_.valid() ? &stdin_ : nullptr; }

namespace {
std::optional<UniqueFd> take(UniqueFd& fd) noexcept {
  if (!fd.valid()) return std::nullopt;
  return std::optional<UniqueFd>(std::move(fd));
}
}  // namespace

std::optional<UniqueFd> Child::take_stdin() noexcept { return take(stdin_); }
std::optional<UniqueFd> Child::take_stdout() noexcept { return take(stdout_); }
std::optional<UniqueFd> Child::take_stderr() noexcept { return take(stderr_); }

Expected<CollectedOutput> Child::collect_outputs() {
  stdin_.reset();
  CollectedOutput collected;
  struct Source {
    UniqueFd* fd;
    std::string* sink;
  };
  std::array<Source, 2> sources{Source{&stdout_, &collected.stdout_bytes}, Source{&stderr_, &collected.stderr_bytes}};
  std::array<char, 16384> buffer;

  // Both pipes at once, so a child filling one while we wait on the other
  // cannot stall.
  for (;;) {
    std::array<pollfd, 2> watched;
    std::array<Source*, 2> owner;
    nfds_t count = 0;
    for (auto& source : sources) {
      if (!source.fd->valid()) continue;
      watched[count] = pollfd{source.fd->get(), POLLIN, 0};
      owner[count] = &source;
      ++count;
    }
    if (count == 0) return collected;

    if (::poll(watched.data(), count, -1) < 0) {
      if (errno == EINTR) continue;
      return unexpected(Error::from_errno(errno));
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (watched[i].revents == 0) continue;
      if (watched[i].revents & POLLNVAL) return unexpected(Error::from_errno(EBADF));
      auto got = read_some(*owner[i]->fd, buffer);
      if (!got) return unexpected(std::move(got).error());
      if (*got == 0) {
        owner[i]->fd->reset();
      } else {
        owner[i]->sink->append(buffer.data(), *got);
      }
    }
  }
}

Expected<std::optional<ExitStatus>> Child::try_wait() {
  if (status_) return status_;
  // waitpid(-1) would take any child: never with a handle that holds none.
  if (pid_ <= 0) return unexpected(invalid_input("no process to wait for"));
  if (!held_) return unexpected(Error::from_errno(ECHILD));
  auto& table = detail::held_children();
  std::lock_guard guard(table.lock);
  for (;;) {
    int raw = 0;
    const pid_t reaped_pid = ::waitpid(pid_, &raw, WNOHANG);
    if (reaped_pid == 0) return std::optional<ExitStatus>();
    if (reaped_pid > 0) {
      reaped(raw);
      return status_;
    }
    if (errno != EINTR) return unexpected(wait_failed(errno));
  }
}

Expected<ExitStatus> Child::wait() {
  if (status_) return *status_;
  if (pid_ <= 0) return unexpected(invalid_input("no process to wait for"));
  if (!held_) return unexpected(Error::from_errno(ECHILD));
  auto& table = detail::held_children();
  for (;;) {
    // Wait for the end without reaping, so that no lock is held while
    // blocked; the reap itself then runs under the lock.
    siginfo_t info{};
    const int ended = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    const int wait_error = errno;
    if (ended != 0 && wait_error == EINTR) continue;
    std::lock_guard guard(table.lock);
    if (ended != 0) return unexpected(wait_failed(wait_error));
    int raw = 0;
    const pid_t reaped_pid = ::waitpid(pid_, &raw, WNOHANG);
    if (reaped_pid > 0) {
      reaped(raw);
      return *status_;
    }
    if (reaped_pid < 0 && errno != EINTR) return unexpected(wait_failed(errno));
  }
}

Expected<void> Child::kill() {
  if (pid_ <= 0) return unexpected(invalid_input("no process to terminate"));
  // Once reaped, or once a wait found it gone, the pid may belong to someone
  // else already: it is never signalled again.
  if (!held_) return {};
  auto& table = detail::held_children();
  std::lock_guard guard(table.lock);
  if (::kill(pid_, SIGKILL) != 0 && errno != ESRCH) return unexpected(Error::from_errno(errno));
  return {};
}

// --- Command ---

Expected<Child> Command::start(StreamMode unset_in, StreamMode unset_out) const {
  // Everything that cannot reach the child is refused before anything exists.
  const std::string& program = program_.native();
  if (!program_.is_absolute()) return unexpected(invalid_input("program path is not absolute"));
  if (holds_nul(program)) return unexpected(invalid_input("program path holds a NUL byte"));
  if (stdout_file_ && holds_nul(stdout_file_->native())) {
    return unexpected(invalid_input("stdout file path holds a NUL byte"));
  }
  for (const auto& value : args_) {
    if (holds_nul(value)) return unexpected(invalid_input("argument holds a NUL byte"));
  }
  for (const auto& [name, value] : env_) {
    if (holds_nul(name) || name.find('=') != std::string::npos) {
      return unexpected(invalid_input("environment name holds a NUL byte or \"=\""));
    }
    if (holds_nul(value)) return unexpected(invalid_input("environment value holds a NUL byte"));
  }

  const std::array<StreamMode, 3> modes{stdin_.value_or(unset_in), stdout_.value_or(unset_out),
                                        stderr_.value_or(unset_out)};

  FileActions actions;
  SpawnAttributes attributes;
  if (!actions.ok() || !attributes.ok()) return unexpected(Error::from_errno(ENOMEM));
  if (int rc = prepare_attributes(attributes)) return unexpected(Error::from_errno(rc));

  // Parent ends go into the Child; child ends die with this scope, so they are
  // closed here right after the start whether it worked or not.
  std::array<UniqueFd, 3> parent_ends;
  std::array<UniqueFd, 3> child_ends;
  for (int target = kStdin; target <= kStderr; ++target) {
    const auto index = static_cast<std::size_t>(target);
    int rc = 0;
    if (target == kStdout && stdout_file_) {
      rc = ::posix_spawn_file_actions_addopen(actions.get(), target, stdout_file_->c_str(), O_WRONLY, 0);
    } else {
      switch (modes[index]) {
        case StreamMode::Inherited:
          break;
        case StreamMode::Empty:
          rc = ::posix_spawn_file_actions_addopen(actions.get(), target, "/dev/null",
                                                  target == kStdin ? O_RDONLY : O_WRONLY, 0);
          break;
        case StreamMode::Piped: {
          auto pipe = make_stream_pipe(target);
          if (!pipe) return unexpected(std::move(pipe).error());
          parent_ends[index] = std::move(pipe->parent);
          child_ends[index] = std::move(pipe->child);
          rc = ::posix_spawn_file_actions_adddup2(actions.get(), child_ends[index].get(), target);
          break;
        }
      }
    }
    if (rc != 0) return unexpected(Error::from_errno(rc));
  }
  // Nothing of ours above the standard streams reaches the program.
  if (int rc = ::posix_spawn_file_actions_addclosefrom_np(actions.get(), kStderr + 1)) {
    return unexpected(Error::from_errno(rc));
  }

  std::vector<std::string> argv_texts;
  argv_texts.reserve(args_.size() + 1);
  argv_texts.push_back(program);
  argv_texts.insert(argv_texts.end(), args_.begin(), args_.end());
  std::vector<char*> argv = pointers_to(argv_texts);
  std::vector<std::string> env_texts = build_environment(env_);
  std::vector<char*> envp = pointers_to(env_texts);

  // Started and entered in the table under one taking of its lock, so that a
  // teardown either comes first or finds this child there.
  auto& table = detail::held_children();
  std::unique_lock guard(table.lock);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), envp.data());
  for (auto& end : child_ends) end.reset();
  if (rc != 0) return unexpected(Error::from_errno(rc));
  table.pids.insert(pid);
  guard.unlock();
  return Child(pid, std::move(parent_ends[0]), std::move(parent_ends[1]), std::move(parent_ends[2]));
}

}  // namespace platform
