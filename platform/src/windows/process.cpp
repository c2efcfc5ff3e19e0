#include "platform/process.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "held_children.hpp"
#include "win32.hpp"

namespace platform {

namespace {

// What a child's piped stream buffers before its writer waits.
constexpr DWORD kPipeBuffer = 64 * 1024;
// The exit code of a child ended by kill().
constexpr UINT kKilledExitCode = 1;

constexpr std::array<DWORD, 3> kStandardHandles{STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

Error invalid_input(std::string message) { return Error::custom(ErrorKind::InvalidInput, std::move(message)); }

template <class Text>
bool holds_nul(const Text& text) noexcept {
  return std::find(text.begin(), text.end(), typename Text::value_type{}) != text.end();
}

// Every child goes into this one job, which is never closed: when this
// process ends, however it ends, the system closes it and ends the children.
Expected<NativeHandle> make_children_job() {
  UniqueFd job(::CreateJobObjectW(nullptr, nullptr));
  if (!job) return unexpected(win32::last_error());
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    return unexpected(win32::last_error());
  }
  return job.release();
}

const Expected<NativeHandle>& children_job() {
  static const Expected<NativeHandle> job = make_children_job();
  return job;
}

// One argument as CommandLineToArgvW and the C runtime split it back: quoted
// when it is empty or holds a blank or a quote; inside the quotes a run of
// backslashes is doubled when a quote (its own or the closing one) follows.
void append_argument(std::wstring& line, std::wstring_view argument) {
  line.push_back(L' ');
  const bool plain = !argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos;
  if (plain) {
    line.append(argument);
    return;
  }
  line.push_back(L'"');
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line.append(2 * backslashes + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line.push_back(c);
  }
  line.append(2 * backslashes, L'\\');
  line.push_back(L'"');
}

// The program's own word is split by simpler rules, up to the next quote, and
// a Windows path holds no quote.
std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  std::wstring line = L"\"" + program + L"\"";
  for (const auto& argument : arguments) append_argument(line, argument);
  return line;
}

// Hidden entries such as "=C:=C:\dir" begin with "=", which is part of the name.
std::wstring_view entry_name(std::wstring_view entry) noexcept { return entry.substr(0, entry.find(L'=', 1)); }

int compare_names(std::wstring_view a, std::wstring_view b) noexcept {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE);
}

// This process's environment with each name once, names compared without
// regard to letter case; then every set entry replacing the one of its name,
// whatever that one's letter case, or added. The block is sorted by name, as
// Windows asks.
Expected<std::wstring> environment_block(const std::vector<std::pair<std::wstring, std::wstring>>& sets) {
  std::vector<std::wstring> entries;
  auto position_of = [&entries](std::wstring_view name) {
    return std::find_if(entries.begin(), entries.end(), [name](const std::wstring& entry) {
      return compare_names(entry_name(entry), name) == CSTR_EQUAL;
    });
  };

  wchar_t* inherited = ::GetEnvironmentStringsW();
  if (inherited == nullptr) return unexpected(win32::last_error());
  for (const wchar_t* entry = inherited; *entry != L'\0'; entry += std::wstring_view(entry).size() + 1) {
    const std::wstring_view text(entry);
    if (position_of(entry_name(text)) == entries.end()) entries.emplace_back(text);
  }
  ::FreeEnvironmentStringsW(inherited);

  for (const auto& [name, value] : sets) {
    std::wstring entry = name + L"=" + value;
    auto at = position_of(name);
    if (at == entries.end()) {
      entries.push_back(std::move(entry));
    } else {
      *at = std::move(entry);
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    return compare_names(entry_name(a), entry_name(b)) == CSTR_LESS_THAN;
  });

  std::wstring block;
  for (const auto& entry : entries) {
    block += entry;
    block.push_back(L'\0');
  }
  if (block.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// The two ends of one standard stream: the parent's (piped only) and the
// inheritable one the child gets (none when the stream has nothing).
struct StreamEnds {
  UniqueFd parent;
  UniqueFd child;
};

Expected<StreamEnds> stream_ends(std::size_t index, StreamMode mode) {
  const bool child_reads = index == 0;
  StreamEnds ends;
  switch (mode) {
    case StreamMode::Inherited: {
      // This process's own stream, or none if it has none.
      HANDLE own = ::GetStdHandle(kStandardHandles[index]);
      if (own == nullptr || own == INVALID_HANDLE_VALUE) return ends;
      HANDLE copy = nullptr;
      if (!::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE,
                             DUPLICATE_SAME_ACCESS)) {
        return unexpected(win32::last_error());
      }
      ends.child = UniqueFd(copy);
      return ends;
    }
    case StreamMode::Empty: {
      SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
      HANDLE null_device = ::CreateFileW(L"NUL", child_reads ? GENERIC_READ : GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
      if (null_device == INVALID_HANDLE_VALUE) return unexpected(win32::last_error());
      ends.child = UniqueFd(null_device);
      return ends;
    }
    case StreamMode::Piped: {
      HANDLE read_end = nullptr;
      HANDLE write_end = nullptr;
      if (!::CreatePipe(&read_end, &write_end, nullptr, kPipeBuffer)) return unexpected(win32::last_error());
      ends.parent = UniqueFd(child_reads ? write_end : read_end);
      ends.child = UniqueFd(child_reads ? read_end : write_end);
      // Inheritable, but only the child named in its handle list inherits it.
      if (!::SetHandleInformation(ends.child.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
        return unexpected(win32::last_error());
      }
      return ends;
    }
  }
  return ends;
}

// An existing file opened for writing, as the child's inheritable stdout.
Expected<UniqueFd> output_file(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE file = ::CreateFileW(std::filesystem::path(path).make_preferred().c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return unexpected(win32::last_error());
  return UniqueFd(file);
}

// A STARTUPINFOEXW whose attribute list names the only handles the child
// inherits.
class InheritedHandles {
 public:
  static Expected<std::unique_ptr<InheritedHandles>> make(std::vector<HANDLE> handles) {
    auto made = std::unique_ptr<InheritedHandles>(new InheritedHandles(std::move(handles)));
    if (made->handles_.empty()) return made;
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    made->storage_ = std::make_unique<char[]>(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(made->storage_.get());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return unexpected(win32::last_error());
    made->list_ = list;
    if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, made->handles_.data(),
                                     made->handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      return unexpected(win32::last_error());
    }
    return made;
  }

  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;
  ~InheritedHandles() {
    if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
  }

  bool any() const noexcept { return !handles_.empty(); }
  LPPROC_THREAD_ATTRIBUTE_LIST list() const noexcept { return list_; }

 private:
  explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {}

  std::vector<HANDLE> handles_;  // the list points into it
  std::unique_ptr<char[]> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

Expected<ExitStatus> exit_status_of(HANDLE process) {
  DWORD code = 0;
  if (!::GetExitCodeProcess(process, &code)) return unexpected(win32::last_error());
  ExitStatus status;
  status.code = static_cast<int>(code);
  return status;
}

// A child that could not be put into the job or let run never runs: it ends
// here, suspended.
void end_suspended(HANDLE process) noexcept {
  ::TerminateProcess(process, kKilledExitCode);
  ::WaitForSingleObject(process, INFINITE);
}

// Reads one pipe end to its end, then closes it.
Expected<void> drain(UniqueFd& end, std::string& sink) {
  if (!end) return {};
  std::array<char, 16384> buffer;
  for (;;) {
    auto got = read_some(end, buffer);
    if (!got) return unexpected(std::move(got).error());
    if (*got == 0) break;
    sink.append(buffer.data(), *got);
  }
  end.reset();
  return {};
}

}  // namespace

namespace detail {

HeldChildren& held_children() noexcept {
  static HeldChildren* const table = new HeldChildren;
  return *table;
}

}  // namespace detail

std::int32_t exit_code(const ExitStatus& status) noexcept { return status.code ? *status.code : -1; }

// --- Child ---

Child::Child(ProcessId pid, UniqueFd process, UniqueFd thread, UniqueFd in, UniqueFd out, UniqueFd err) noexcept
    : pid_(pid),
      process_(std::move(process)),
      thread_(std::move(thread)),
      held_(true),
      stdin_(std::move(in)),
      stdout_(std::move(out)),
      stderr_(std::move(err)) {}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      process_(std::move(other.process_)),
      thread_(std::move(other.thread_)),
      held_(std::exchange(other.held_, false)),
      status_(std::exchange(other.status_, std::nullopt)),
      stdin_(std::move(other.stdin_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    release_hold();
    pid_ = std::exchange(other.pid_, 0);
    process_ = std::move(other.process_);
    thread_ = std::move(other.thread_);
    held_ = std::exchange(other.held_, false);
    status_ = std::exchange(other.status_, std::nullopt);
    stdin_ = std::move(other.stdin_);
    stdout_ = std::move(other.stdout_);
    stderr_ = std::move(other.stderr_);
  }
  return *this;
}

// Only the handles and the hold go; the process runs on (until this process
// ends). The hold goes first, so the teardown never meets a closed handle.
Child::~Child() { release_hold(); }

void Child::release_hold() noexcept {
  if (!held_) return;
  auto& table = detail::held_children();
  std::lock_guard guard(table.lock);
  table.processes.erase(process_.get());
  held_ = false;
}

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
  // Anonymous pipes have no waiting on two at once: stderr gets a thread of
  // its own, so a child filling one while we read the other cannot stall.
  // A failed read of stdout still waits for stderr's end.
  Expected<void> err_read;
  std::thread err_reader;
  if (stdout_ && stderr_) {
    try {
      err_reader = std::thread([this, &collected, &err_read] { err_read = drain(stderr_, collected.stderr_bytes); });
    } catch (const std::system_error& failure) {
      return unexpected(Error::custom(ErrorKind::Other, failure.what()));
    }
  } else {
    err_read = drain(stderr_, collected.stderr_bytes);
  }
  auto out_read = drain(stdout_, collected.stdout_bytes);
  if (err_reader.joinable()) err_reader.join();
  if (!out_read) return unexpected(std::move(out_read).error());
  if (!err_read) return unexpected(std::move(err_read).error());
  return collected;
}

Expected<std::optional<ExitStatus>> Child::try_wait() {
  if (status_) return status_;
  if (!process_) return unexpected(invalid_input("no process to wait for"));
  switch (::WaitForSingleObject(process_.get(), 0)) {
    case WAIT_TIMEOUT:
      return std::optional<ExitStatus>();
    case WAIT_OBJECT_0: {
      auto status = exit_status_of(process_.get());
      if (!status) return unexpected(std::move(status).error());
      status_ = *status;
      return status_;
    }
    default:
      return unexpected(win32::last_error());
  }
}

Expected<ExitStatus> Child::wait() {
  if (status_) return *status_;
  if (!process_) return unexpected(invalid_input("no process to wait for"));
  if (::WaitForSingleObject(process_.get(), INFINITE) != WAIT_OBJECT_0) return unexpected(win32::last_error());
  auto status = exit_status_of(process_.get());
  if (!status) return unexpected(std::move(status).error());
  status_ = *status;
  return *status_;
}

Expected<void> Child::kill() {
  if (status_) return {};
  if (!process_) return unexpected(invalid_input("no process to terminate"));
  // Under the table's lock, so that none is ended once a teardown has begun.
  std::lock_guard guard(detail::held_children().lock);
  if (::TerminateProcess(process_.get(), kKilledExitCode)) return {};
  const DWORD code = ::GetLastError();
  // An ended process refuses termination with "access denied".
  if (code == ERROR_ACCESS_DENIED && ::WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0) return {};
  return unexpected(Error::from_win32(code));
}

// --- Command ---

Expected<Child> Command::start(StreamMode unset_in, StreamMode unset_out) const {
  // Everything that cannot reach the child is refused before anything exists.
  if (!program_.is_absolute()) return unexpected(invalid_input("program path is not absolute"));
  std::wstring program = std::filesystem::path(program_).make_preferred().native();
  if (holds_nul(program)) return unexpected(invalid_input("program path holds a NUL byte"));
  std::vector<std::wstring> arguments;
  for (const auto& value : args_) {
    if (holds_nul(value)) return unexpected(invalid_input("argument holds a NUL byte"));
    auto wide = win32::to_wide(value);
    if (!wide) return unexpected(invalid_input("argument is not valid UTF-8"));
    arguments.push_back(std::move(*wide));
  }
  std::vector<std::pair<std::wstring, std::wstring>> sets;
  for (const auto& [name, value] : env_) {
    if (holds_nul(name) || name.find('=') != std::string::npos) {
      return unexpected(invalid_input("environment name holds a NUL byte or \"=\""));
    }
    if (holds_nul(value)) return unexpected(invalid_input("environment value holds a NUL byte"));
    auto wide_name = win32::to_wide(name);
    auto wide_value = win32::to_wide(value);
    if (!wide_name || !wide_value) return unexpected(invalid_input("environment entry is not valid UTF-8"));
    sets.emplace_back(std::move(*wide_name), std::move(*wide_value));
  }

  auto job = children_job();
  if (!job) return unexpected(job.error());
  auto environment = environment_block(sets);
  if (!environment) return unexpected(std::move(environment).error());
  std::wstring line = command_line(program, arguments);

  const std::array<StreamMode, 3> modes{stdin_.value_or(unset_in), stdout_.value_or(unset_out),
                                        stderr_.value_or(unset_out)};
  // Parent ends go into the Child; child ends die with this scope, so they are
  // closed here right after the start whether it worked or not.
  std::array<UniqueFd, 3> parent_ends;
  std::array<UniqueFd, 3> child_ends;
  std::vector<HANDLE> inherited;
  for (std::size_t index = 0; index < modes.size(); ++index) {
    if (index == 1 && stdout_file_) {
      auto file = output_file(*stdout_file_);
      if (!file) return unexpected(std::move(file).error());
      child_ends[index] = std::move(*file);
    } else {
      auto ends = stream_ends(index, modes[index]);
      if (!ends) return unexpected(std::move(ends).error());
      parent_ends[index] = std::move(ends->parent);
      child_ends[index] = std::move(ends->child);
    }
    if (child_ends[index]) inherited.push_back(child_ends[index].get());
  }
  auto handles = InheritedHandles::make(inherited);
  if (!handles) return unexpected(std::move(handles).error());

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = child_ends[0].get();
  startup.StartupInfo.hStdOutput = child_ends[1].get();
  startup.StartupInfo.hStdError = child_ends[2].get();
  startup.lpAttributeList = (*handles)->list();

  // Suspended until it is in the job, so it never runs outside it. Started
  // and entered in the table under one taking of its lock, so that a
  // teardown either comes first or finds this child there.
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT;
  auto& table = detail::held_children();
  std::unique_lock guard(table.lock);
  PROCESS_INFORMATION started{};
  const BOOL ok = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, (*handles)->any(), flags,
                                   environment->data(), nullptr, &startup.StartupInfo, &started);
  if (!ok) return unexpected(win32::last_error());
  UniqueFd process(started.hProcess);
  UniqueFd thread(started.hThread);
  for (auto& end : child_ends) end.reset();

  if (!::AssignProcessToJobObject(*job, process.get()) || ::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
    Error error = win32::last_error();
    end_suspended(process.get());
    return unexpected(std::move(error));
  }
  table.processes.insert(process.get());
  guard.unlock();
  return Child(started.dwProcessId, std::move(process), std::move(thread), std::move(parent_ends[0]),
               std::move(parent_ends[1]), std::move(parent_ends[2]));
}

}  // namespace platform
