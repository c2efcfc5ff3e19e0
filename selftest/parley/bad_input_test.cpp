// Bad input: each gets one "parley: error: " line on stderr, a line a
// terminal can show, and its exit status, and nothing lands outside the state
// folder's parleyroom/; what is planted in the state folder is never followed
// out of it.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tool_home.hpp"

namespace {

using namespace std::chrono_literals;
using parley_test::Env;
using parley_test::RunResult;
using parley_test::ToolHome;

// 16 MiB is 16777216 bytes. Several rows use one byte more, the smallest size that "larger than 16
// MiB" covers. The cast makes the shift and the additions run in size_t.
constexpr std::size_t kBound = std::size_t{16} << 20;
// Any one error line stays well below this, however long its input.
constexpr std::size_t kLongestErrorLine = 2048;

struct Case {
  std::vector<std::string> args;
  std::string error;  // must appear in the one stderr line
  int status;
  std::string input = {};
  Env env = {};
};

// Brackets keep empty arguments and inner spaces visible: {"poll", "two words", ""} becomes
// [poll][two words][].
std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& arg : args) text += "[" + arg + "]";
  return text;
}

// A row's description as a test name: "session folder a link, send" is
// session_folder_a_link_send.
std::string test_name(std::string_view what) {
  // GoogleTest takes only letters, digits and underscores in these names and wants them unique
  // within a suite, so two rows must differ in more than punctuation. A run of other characters
  // becomes one underscore, and none is kept at either end: "info.json a link, listen without
  // setup" becomes info_json_a_link_listen_without_setup.
  std::string name;
  for (const char c : what) {
    // isalnum is undefined for negative values, which a plain char outside ASCII can have.
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

// A path inside the state folder as parley shows it, with the platform's
// separator: native("pending/x") is pending\x on Windows.
std::string native(const std::string& relative) { return std::filesystem::path(relative).make_preferred().string(); }

// One line, ending in its only "\n", of bounded length, with nothing in it a
// terminal would act on.
void expect_one_clean_line(const std::string& err) {
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(err.ends_with('\n')) << err;
  EXPECT_LE(err.size(), kLongestErrorLine);
  const auto control = std::find_if(err.begin(), err.end() - 1, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // As a signed char, a UTF-8 byte such as \xc3 would be negative and count as below 0x20.
    // Through unsigned char it stays above 0x7f, so an accented name may appear in the line as it
    // is, while ESC and DEL may not.
    return byte < 0x20 || byte == 0x7f;
  });
  EXPECT_EQ(control, err.end() - 1) << err;
}

const std::string kLongName(101, 'n');
const std::string kBadName = "invalid session name";
const std::string kDashName = "a name may not begin with '-'";
const std::string kBadPulse = "pulse interval must be a positive number of milliseconds";
// With an empty value here the hook check must say "no session id"; with "beef" in the same
// variable, the same payload must lead to a search for that id. The rows set it outright so that a
// value from the surrounding environment cannot decide the result.
const Env kNoEnvId = {{"PARLEY_SESSION_ID", ""}};

// Built when the test runs, not when the program starts: some inputs are large.
std::vector<Case> cases() {
  // 1 MiB is far past the point where text in an error line is cut, yet below the 16 MiB bound, so
  // the payload is still parsed and the id looked up.
  const std::string huge_id(1 << 20, 'i');
  // The statuses follow the help text: 2 for wrong usage, 1 for a failure at run time, and 0 for
  // each hook-check row, whatever went wrong. The payload rows also fix how an id is found: the
  // last of two "session_id" keys counts, a nested one does not, and an empty one gives way to
  // PARLEY_SESSION_ID. The string with \x9b is split because the hex escape would otherwise take
  // in the digits 3 and 1 that follow.
  return {
      {{}, "missing command", 2},
      {{"bogus"}, "unknown command 'bogus'", 2},
      {{"--verbose"}, "unknown option '--verbose'", 2},
      {{"poll"}, "'poll' needs a session name", 2},
      {{"poll", "s"}, "'poll' needs an action", 2},
      {{"poll", "s", "watch"}, "unknown poll action 'watch'", 2},
      {{"poll", "s", "listen", "--setup", "--loud"}, "unknown option '--loud' for 'poll listen'", 2},
      {{"poll", "s", "listen", "extra"}, "unexpected argument 'extra' for 'poll listen'", 2},
      {{"poll", "s", "listen", "--pulse-interval"}, "'--pulse-interval' needs a value", 2},
      {{"poll", "s", "listen", "--pulse-interval", "0"}, kBadPulse, 2},
      {{"poll", "s", "listen", "--pulse-interval", "-10"}, kBadPulse, 2},
      {{"poll", "s", "listen", "--pulse-interval", "ten"}, kBadPulse, 2},
      {{"poll", "s", "listen", "--pulse-interval", "10ms"}, kBadPulse, 2},
      {{"poll", "s", "listen", "--pulse-interval", ""}, kBadPulse, 2},
      {{"poll", "s", "listen", "--pulse-interval", "99999999999999999999"}, kBadPulse, 2},
      {{"poll", "../x", "listen", "--setup"}, kBadName + " '../x'", 2},
      {{"poll", "../../../escaped", "listen", "--setup"}, kBadName, 2},
      {{"poll", "a/b", "listen", "--setup"}, kBadName, 2},
      {{"poll", "..", "listen", "--setup"}, kBadName, 2},
      {{"poll", ".", "listen", "--setup"}, kBadName, 2},
      {{"poll", "", "listen", "--setup"}, kBadName, 2},
      {{"poll", "two words", "listen", "--setup"}, kBadName, 2},
      {{"poll", "caf\xc3\xa9", "listen", "--setup"}, kBadName + " 'caf\xc3\xa9'", 2},
      {{"poll", kLongName, "listen", "--setup"}, kBadName, 2},
      {{"poll", "absent", "listen"}, "session 'absent' does not exist", 1},
      // An option where a name belongs is no name.
      {{"poll", "--setup", "listen", "--setup"}, kBadName + " '--setup': " + kDashName, 2},
      {{"poll", "--", "listen", "--setup"}, kBadName + " '--': " + kDashName, 2},
      {{"poll", "-s", "listen"}, kBadName + " '-s': " + kDashName, 2},
      {{"stop", "--bogus"}, kBadName + " '--bogus': " + kDashName, 2},
      {{"send", "--", "r"}, kBadName + " '--': " + kDashName, 2, "body\n"},
      {{"send", "s", "-r"}, "invalid sender name '-r': " + kDashName, 2, "body\n"},
      // Control characters come out escaped, long text cut.
      {{"stop", "two\nlines"}, kBadName + " 'two\\nlines'", 2},
      {{"stop", "\x1b[2Jclear"}, kBadName + " '\\x1b[2Jclear'", 2},
      {{"stop",
        "c1\xc2\x9b"
        "31m"},
       kBadName + " 'c1\\xc2\\x9b31m'",
       2},
      // Well past the cut, and within the 32767 characters of a Windows command line.
      {{"stop", std::string(20'000, 'x')}, " bytes cut]...", 2},
      {{"send"}, "'send' needs a session name", 2},
      {{"send", "s"}, "'send' needs a sender name", 2},
      {{"send", "s", "r", "extra"}, "unexpected argument 'extra' for 'send'", 2},
      {{"send", "../x", "r"}, kBadName + " '../x'", 2},
      {{"send", "s", "../r"}, "invalid sender name '../r'", 2},
      {{"send", "absent", "r"}, "session 'absent' does not exist", 1, "body\n"},
      {{"stop"}, "'stop' needs a session name", 2},
      {{"stop", "s", "extra"}, "unexpected argument 'extra' for 'stop'", 2},
      {{"stop", "../x"}, kBadName + " '../x'", 2},
      {{"stop", "absent"}, "session 'absent' does not exist", 1},
      {{"send", "s", "r"}, "neither KIV_HOME nor HOME is set", 1, "body\n", {{"KIV_HOME", ""}, {"HOME", ""}}},
      {{"poll", "s", "listen", "--setup"}, "neither KIV_HOME nor HOME is set", 1, {}, {{"KIV_HOME", ""}, {"HOME", ""}}},
      // The hook check reports on stderr and still exits 0.
      {{"hook-check", "extra"}, "unexpected argument 'extra' for 'hook-check'", 0},
      {{"hook-check"}, "hook payload is not JSON", 0, "not json{"},
      {{"hook-check"}, "hook payload is not JSON", 0, "{\"session_id\":\"abc\""},
      {{"hook-check"}, "hook payload is not JSON", 0, "{\"session_id\":\"" + huge_id + "\n\"}"},
      {{"hook-check"}, "hook payload is not a JSON object", 0, "[\"abc\"]"},
      {{"hook-check"}, "hook payload's \"session_id\" is not a string", 0, "{\"session_id\":7}"},
      {{"hook-check"}, "hook payload's \"session_id\" is not a string", 0, "{\"session_id\":\"a\",\"session_id\":[]}"},
      {{"hook-check"}, "no session id", 0, "{}", kNoEnvId},
      {{"hook-check"}, "no session id", 0, "", kNoEnvId},
      {{"hook-check"}, "no session id", 0, "{\"session_id\":\"\"}", kNoEnvId},
      {{"hook-check"}, "no session has id 'feed'", 0, "{\"session_id\":\"feed\"}"},
      {{"hook-check"}, "no session has id 'feed'", 0, "{\"other\":{\"session_id\":\"inner\"},\"session_id\":\"feed\"}"},
      {{"hook-check"}, "no session has id 'beef'", 0, "{}", {{"PARLEY_SESSION_ID", "beef"}}},
      {{"hook-check"}, "no session has id 'beef'", 0, "{\"session_id\":\"\"}", {{"PARLEY_SESSION_ID", "beef"}}},
      {{"hook-check"}, "no session has id '../x'", 0, "{\"session_id\":\"../x\"}"},
      {{"hook-check"}, "no session has id 'line\\nbreak\\x1b[31m'", 0, "{\"session_id\":\"line\\nbreak\\u001b[31m\"}"},
      {{"hook-check"}, " bytes cut]...", 0, "{\"session_id\":\"" + huge_id + "\"}"},
      {{"hook-check"}, "the hook payload is larger than 16 MiB", 0, std::string(kBound + 1, ' ')},
  };
}

// Every path under `root` that is neither on the way to `room` nor inside it.
std::vector<std::filesystem::path> outside(const std::filesystem::path& root, const std::filesystem::path& room) {
  std::vector<std::filesystem::path> strays;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const auto path = entry.path();
    // Whole path components are compared, up to the first difference. With a room of
    // /t/h/parleyroom, /t/h uses up the path and is on the way, /t/h/parleyroom/s uses up the room
    // and is inside, and /t/h/parleyroom2 uses up neither and is a stray.
    const auto [room_end, path_end] = std::mismatch(room.begin(), room.end(), path.begin(), path.end());
    const bool on_the_way = path_end == path.end();
    const bool inside = room_end == room.end();
    if (!on_the_way && !inside) strays.push_back(path);
  }
  return strays;
}

TEST(ParleyBadInput, EachCaseGivesOneErrorLineItsStatusAndWritesNothingOutsideTheRoom) {
  // One home serves all rows, so anything a row leaves behind is still there for the two checks
  // after the loop.
  ToolHome home;
  for (const Case& c : cases()) {
    SCOPED_TRACE(joined(c.args).substr(0, 200));
    const auto result = home.run(c.args, c.input, c.env);
    EXPECT_EQ(result.exit_code, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("parley: error: ")) << result.err;
    EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
    expect_one_clean_line(result.err);
    for (const auto& arg : c.args) {
      // outside() looks only below root, and a name such as ../../../escaped may climb above it,
      // so its target is looked up directly. The dots are resolved in the text: room() should not
      // exist at this point, and a file system lookup through a missing folder would find nothing
      // whatever the target.
      if (arg.find("..") != std::string::npos) {
        EXPECT_FALSE(std::filesystem::exists((home.room() / arg).lexically_normal())) << arg;
      }
    }
  }
  EXPECT_EQ(outside(home.root(), home.room()), std::vector<std::filesystem::path>());
  EXPECT_FALSE(std::filesystem::exists(home.room())) << "no bad input makes a session";
}

TEST(ParleyBadInput, AnArgumentThatIsNotUtf8ComesOutEscaped) {
  ToolHome home;
  // The literal is split because b is a hex digit and \xffb would be read as one escape. The byte
  // 0xff occurs in no valid UTF-8, so it cannot be shown as text and has to come out as the four
  // characters \xff.
  const auto result = home.run({"stop",
                                "bad\xff"
                                "byte"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find(kBadName + " 'bad\\xffbyte'"), std::string::npos) << result.err;
  expect_one_clean_line(result.err);
}

TEST(ParleyBadInput, HelpDocumentsTheFourCommandsAndTheExitStatuses) {
  ToolHome home;
  const auto help = home.run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.err, "");
  for (const char* part : {"parley poll <session> listen [--setup] [--pulse-interval MS]",
                           "parley send <session> <sender>", "parley hook-check", "parley stop <session>",
                           "Exit status:", "0  success", "1  runtime error", "2  usage error"}) {
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  }
}

// ---- What is planted in the state folder -------------------------------

// Files outside the state folder that a planted link points at, with their
// content: a run must leave them exactly as they were.
class Outside {
 public:
  explicit Outside(const ToolHome& home) : dir_(home.root() / "outside") {
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "secret") << "SECRET";
    // The id "planted" is what one hook check asks for when the session folder is a link to this
    // one. Following the link would find a session with that id, so "no session has id 'planted'"
    // shows that it was not followed.
    std::ofstream(dir_ / "info.json") << "{\"session_id\":\"planted\"}";
  }

  const std::filesystem::path& dir() const noexcept { return dir_; }

  // Maps each path under the folder to its content. Comparing two of these maps finds files that
  // were changed, added or removed, and a failure prints the names.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
      const std::string name = entry.path().lexically_relative(dir_).string();
      // Such an entry is listed by name and not opened, since reading a FIFO, for one, could block
      // for good.
      if (!entry.is_regular_file()) {
        files[name] = "(not a regular file)";
        continue;
      }
      std::ifstream in(entry.path(), std::ios::binary);
      files[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
  }

 private:
  std::filesystem::path dir_;
};

// Skips the test where no link can be made; the caller then returns.
void replace_with_link(const std::filesystem::path& path, const std::filesystem::path& target) {
  // remove_all deletes a link itself and not what it points to, and finding nothing is no error,
  // so this works for entries that exist and for new ones.
  std::filesystem::remove_all(path);
  // GTEST_SKIP only leaves this function, so a test that plants something has to ask IsSkipped()
  // afterwards.
  if (!parley_test::make_link(target, path)) GTEST_SKIP() << "no link can be made here";
}

void make_fifo(const std::filesystem::path& path) {
#if defined(_WIN32)
  FAIL() << "no FIFO on Windows: " << path.string();
#else
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
#endif
}

using Plant = std::function<void(const ToolHome& home, const Outside& outside)>;

// Puts a link to the outside folder in place of the session's `part`, or of
// the session's folder itself when `part` is empty.
Plant link_out(std::string part) {
  // Captured by value, as the plant is stored in a row and called long after link_out has
  // returned.
  return [part](const ToolHome& home, const Outside& outside) {
    replace_with_link(part.empty() ? home.session_dir("s") : home.session_dir("s") / part, outside.dir());
  };
}

// A queue entry that is no message, each under the same name, which sorts
// before any message.
struct NonMessage {
  const char* what;
  Plant plant;
  std::string reason;  // in its warning line
};

// How a row shows in its test's name.
void PrintTo(const NonMessage& row, std::ostream* out) { *out << row.what; }

const char* const kPlanted = "00-planted";

const std::vector<NonMessage> kNonMessages = {
    {"fifo", [](const ToolHome& home, const Outside&) { make_fifo(home.session_dir("s") / "pending" / kPlanted); },
     "is a FIFO, not a regular file"},
    {"link to a device",
     [](const ToolHome& home, const Outside&) {
       // /dev/zero gives bytes without end, so a consumer that read through the link would not
       // come to the end of the message.
       replace_with_link(home.session_dir("s") / "pending" / kPlanted, "/dev/zero");
     },
     "is a link"},
    {"link to a file outside",
     [](const ToolHome& home, const Outside& outside) {
       // Followed, this link would put SECRET on stdout, where the test accepts nothing but the
       // real message.
       replace_with_link(home.session_dir("s") / "pending" / kPlanted, outside.dir() / "secret");
     },
     "is a link"},
    {"folder",
     [](const ToolHome& home, const Outside&) {
       // The inner folder makes the entry non-empty, so it can be moved away whole but not removed
       // with a plain rmdir.
       std::filesystem::create_directories(home.session_dir("s") / "pending" / kPlanted / "inner");
     },
     "is a folder, not a regular file"},
    {"file over the bound",
     [](const ToolHome& home, const Outside&) {
       std::ofstream(home.session_dir("s") / "pending" / kPlanted, std::ios::binary) << std::string(kBound + 1, 'b');
     },
     "is larger than 16 MiB"},
};

enum class Consumer { HookCheck, Listener };

void PrintTo(Consumer consumer, std::ostream* out) {
  *out << (consumer == Consumer::Listener ? "a listener" : "a hook check");
}

class ParleyQueueEntry : public testing::TestWithParam<std::tuple<NonMessage, Consumer>> {};

TEST_P(ParleyQueueEntry, ThatIsNoMessageIsSetAsideWithOneLineAndDeliveryGoesOn) {
  const auto& [planted, consumer] = GetParam();
  ToolHome home;
  const Outside outside(home);
  const auto untouched = outside.snapshot();
  const std::string id = home.make_session("s");
  planted.plant(home, outside);
  if (IsSkipped() || HasFatalFailure()) return;
  // The planted name sorts first, so the consumer meets the bad entry before this message and has
  // to carry on past it.
  home.send("s", "real");

  RunResult result;
  if (consumer == Consumer::HookCheck) {
    result = home.run({"hook-check"}, parley_test::payload_for(id));
  } else {
    auto listener = home.start_listener("s", 10ms);
    // Zero pending means that both entries have left the queue, the bad one and the message.
    // Stopping before that could end the listener with the message undelivered.
    EXPECT_TRUE(parley_test::eventually([&] { return home.pending_count("s") == 0; }, 5s));
    result = home.stop(listener);  // a listener that hangs on the entry never answers the stop
  }
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "real\n");
  EXPECT_TRUE(result.err.starts_with("parley: warning: ")) << result.err;
  EXPECT_NE(result.err.find(native("pending/" + std::string(kPlanted)) + " " + planted.reason), std::string::npos)
      << result.err;
  // A single line is expected from the listener too, despite its short interval of 10 ms: an entry
  // left in pending could bring the warning again on a later round.
  expect_one_clean_line(result.err);
  // Set aside means moved under its own name, not deleted, and an empty claimed folder shows that
  // neither entry is stuck halfway.
  EXPECT_EQ(home.entries("s", "set-aside"), std::vector<std::string>{kPlanted});
  EXPECT_EQ(home.entries("s", "claimed"), std::vector<std::string>());
  EXPECT_EQ(outside.snapshot(), untouched);
}

INSTANTIATE_TEST_SUITE_P(BadInput, ParleyQueueEntry,
                         testing::Combine(testing::ValuesIn(kNonMessages),
                                          testing::Values(Consumer::HookCheck, Consumer::Listener)),
                         [](const testing::TestParamInfo<std::tuple<NonMessage, Consumer>>& row) {
                           const bool by_listener = std::get<1>(row.param) == Consumer::Listener;
                           return test_name(std::get<0>(row.param).what) +
                                  (by_listener ? "_by_a_listener" : "_by_a_hook_check");
                         });

// A run's standard input, made when the run starts rather than when the
// program does: some are large.
class Input {
 public:
  // Not explicit, so that a row can give a plain string literal as its input.
  Input(const char* text = "") : text_(text) {}
  // repeated(kBound + 1, 'b', "\n") stands for 16777217 letters and a line end, yet holds only the
  // count, the letter and the tail until make() is called. The tail passes through a C string and
  // so ends at its first NUL.
  static Input repeated(std::size_t count, char byte, std::string tail = {}) {
    Input input(tail.c_str());
    input.count_ = count;
    input.byte_ = byte;
    return input;
  }
  std::string make() const { return std::string(count_, byte_) + text_; }

 private:
  std::string text_;
  std::size_t count_ = 0;
  char byte_ = 0;
};

// A run against a session "s" that holds one queued message, with something
// planted in its state folder first.
struct Planted {
  const char* what;
  Plant plant;
  // A function, because the home it runs against exists only once the test has started.
  std::function<platform::Command(const ToolHome& home)> command;
  Input input;
  int status;
  std::string error;            // in the one stderr line
  // Left false in the rows whose plant removes the pending folder, or a folder above it, together
  // with the message.
  bool message_kept = false;    // the queued message is still pending afterwards
  std::string never_made = {};  // a path, relative to the home's root, that must not appear
};

void PrintTo(const Planted& row, std::ostream* out) { *out << row.what; }

std::function<platform::Command(const ToolHome&)> parley(std::vector<std::string> args) {
  return [args](const ToolHome& home) { return home.command(args); };
}

// Takes the first name, so exactly one message should be queued, and it must run before planting,
// which may replace the pending folder.
std::filesystem::path pending_file(const ToolHome& home) {
  return home.session_dir("s") / "pending" / home.entries("s", "pending").front();
}

const std::string kLinkRefused = "is a link, which parley does not follow inside its state folder";

// Without the bound, reading a 64 MiB body under the address-space limit
// below aborts; within it, the refusal fits easily. The sanitizers reserve
// far more address space than any limit leaves, so they run without one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const std::string kAddressLimit = "true";
#else
// ulimit -v counts in KiB, so 102400 is 100 MiB. The row joins this to the run with &&, and exec
// keeps the limit for the program it starts; "true" above fills the same place without setting
// one.
const std::string kAddressLimit = "ulimit -v 102400";
#endif

std::vector<Planted> planted_cases() {
  return {
      {"dangling listener.lock link",
       [](const ToolHome& home, const Outside& outside) {
         // The target does not exist. Opening the lock file through the link with leave to create
         // it would make the file outside, which both never_made and the snapshot would show.
         replace_with_link(home.session_dir("s") / "listener.lock", outside.dir() / "made-by-lock");
       },
       parley({"poll", "s", "listen", "--setup"}), "", 1, "listener.lock " + kLinkRefused, true,
       "outside/made-by-lock"},
      {"dangling listener.lock link, stop",
       [](const ToolHome& home, const Outside& outside) {
         replace_with_link(home.session_dir("s") / "listener.lock", outside.dir() / "made-by-lock");
       },
       parley({"stop", "s"}), "", 1, "listener.lock " + kLinkRefused, true, "outside/made-by-lock"},
      {"session folder a link, send", link_out(""), parley({"send", "s", "r"}), "sneaked\n", 1,
       native("parleyroom/s") + " " + kLinkRefused},
      {"session folder a link, listen", link_out(""), parley({"poll", "s", "listen", "--setup"}), "", 1,
       native("parleyroom/s") + " " + kLinkRefused},
      {"session folder a link, stop", link_out(""), parley({"stop", "s"}), "", 1,
       native("parleyroom/s") + " " + kLinkRefused},
      {"session folder a link, hook check", link_out(""), parley({"hook-check"}), "{\"session_id\":\"planted\"}", 0,
       "no session has id 'planted'"},
      {"parleyroom a link",
       [](const ToolHome& home, const Outside& outside) { replace_with_link(home.room(), outside.dir()); },
       parley({"send", "s", "r"}), "sneaked\n", 1, "parleyroom " + kLinkRefused},
      {"tmp a link, send", link_out("tmp"), parley({"send", "s", "r"}), "sneaked\n", 1, "tmp " + kLinkRefused, true},
      {"tmp a link, stop", link_out("tmp"), parley({"stop", "s"}), "", 1, "tmp " + kLinkRefused, true},
      {"pending a link, send", link_out("pending"), parley({"send", "s", "r"}), "sneaked\n", 1,
       "pending " + kLinkRefused},
      {"claimed a link, hook check", link_out("claimed"), parley({"hook-check"}), "", 0, "claimed " + kLinkRefused,
       true},
      {"claimed a link, listen", link_out("claimed"), parley({"poll", "s", "listen", "--setup"}), "", 1,
       "claimed " + kLinkRefused, true},
      {"info.json a link, listen without setup",
       [](const ToolHome& home, const Outside& outside) {
         // The target is a readable info.json with an id, so the refusal has to come from the link
         // itself and not from missing or broken content.
         replace_with_link(home.session_dir("s") / "info.json", outside.dir() / "info.json");
       },
       parley({"poll", "s", "listen"}), "", 1, "info.json " + kLinkRefused, true},
      {"set-aside a link",
       [](const ToolHome& home, const Outside& outside) {
         // Gives the hook check something to set aside; with just the message in the queue,
         // set-aside might not be touched and the link not met.
         std::filesystem::create_directories(home.session_dir("s") / "pending" / kPlanted);  // to be set aside
         replace_with_link(home.session_dir("s") / "set-aside", outside.dir());
       },
       parley({"hook-check"}), "", 0, "set-aside " + kLinkRefused, true},
      {"body over the bound", [](const ToolHome&, const Outside&) {}, parley({"send", "s", "r"}),
       Input::repeated(kBound + 1, 'b', "\n"), 1, "the message body is larger than 16 MiB; nothing was sent", true},
      {"body far over the bound, address space limited", [](const ToolHome&, const Outside&) {},
       [](const ToolHome& home) { return home.shell(kAddressLimit + " && exec \"$0\" send s r", {}); },
       Input::repeated(std::size_t{64} << 20, 'h'), 1, "the message body is larger than 16 MiB; nothing was sent",
       true},
  };
}

class ParleyPlanted : public testing::TestWithParam<Planted> {};

TEST_P(ParleyPlanted, LinksInTheStateFolderAndOversizedInputAreRefusedWithOneErrorLine) {
  const Planted& c = GetParam();
  ToolHome home;
  const Outside outside(home);
  const std::string id = home.make_session("s");
  home.send("s", "queued");
  const auto message = pending_file(home);
  c.plant(home, outside);
  if (IsSkipped() || HasFatalFailure()) return;
  // Taken after planting, so the run alone answers for any difference.
  const auto untouched = outside.snapshot();

  std::string input = c.input.make();
  // A row with status 0 is a hook check, which needs a payload. Unless the row brings its own, it
  // gets one for the real session "s", whose id is known only now. Rows with status 1 and no input
  // run with empty input.
  if (input.empty() && c.status == 0) input = parley_test::payload_for(id);
  const RunResult result = ToolHome::run_command(c.command(home), input);
  EXPECT_EQ(result.exit_code, c.status);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("parley: error: ")) << result.err;
  EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
  expect_one_clean_line(result.err);
  EXPECT_EQ(outside.snapshot(), untouched);
  if (!c.never_made.empty()) {
    EXPECT_FALSE(std::filesystem::exists(home.root() / c.never_made));
  }
  if (c.message_kept) {
    EXPECT_TRUE(std::filesystem::is_regular_file(message)) << "the queued message is gone";
    const auto names = home.entries("s", "pending");
    // Only regular files count, since the set-aside row may still have its planted folder in
    // pending. For the send rows, a count of 1 shows that the refused body was not queued.
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [&](const std::string& name) {
                              return std::filesystem::is_regular_file(home.session_dir("s") / "pending" / name);
                            }),
              1)
        << "no other message is queued";
  }
}

INSTANTIATE_TEST_SUITE_P(BadInput, ParleyPlanted, testing::ValuesIn(planted_cases()),
                         [](const testing::TestParamInfo<Planted>& row) { return test_name(row.param.what); });

}  // namespace
