// Bad input: each gets one "parley: error: " line on stderr and its exit
// status, and nothing lands outside the state folder's parleyroom/.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tool_home.hpp"

namespace {

using parley_test::Env;
using parley_test::ToolHome;

// One run of the tool and what it must give. The defaults let most rows stop after the status;
// `input` goes to stdin, and `env` is applied after the home's own HOME and KIV_HOME, so a row can
// blank those.
struct Case {
  std::vector<std::string> args;
  std::string error;  // must appear in the one stderr line
  int status;
  std::string input = {};
  Env env = {};
};

// The brackets keep empty arguments visible in a failure trace: {"poll", ""} becomes "[poll][]".
std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& arg : args) text += "[" + arg + "]";
  return text;
}

// Made of plain letters, so its length is the only thing that can get it refused.
const std::string long_name(101, 'n');
const std::string bad_name = "invalid session name";
const std::string bad_pulse = "pulse interval must be a positive number of milliseconds";
// Blanks the variable for rows that expect no id at all, so that a value set around the test run
// cannot supply one.
const Env no_env_id = {{"PARLEY_SESSION_ID", ""}};

// The rows run in order in one shared home, and none of them may create a session: the rows naming
// 'absent' depend on that, as does the last check of the test. The error text is searched for
// anywhere in stderr, so a row may give just the part it cares about. Status 2 marks wrong usage
// and 1 a failure at run time.
const std::vector<Case> cases = {
    {{}, "missing command", 2},
    {{"bogus"}, "unknown command 'bogus'", 2},
    {{"--verbose"}, "unknown option '--verbose'", 2},
    {{"poll"}, "'poll' needs a session name", 2},
    {{"poll", "s"}, "'poll' needs an action", 2},
    {{"poll", "s", "watch"}, "unknown poll action 'watch'", 2},
    {{"poll", "s", "listen", "--setup", "--loud"}, "unknown option '--loud' for 'poll listen'", 2},
    {{"poll", "s", "listen", "extra"}, "unexpected argument 'extra' for 'poll listen'", 2},
    {{"poll", "s", "listen", "--pulse-interval"}, "'--pulse-interval' needs a value", 2},
    {{"poll", "s", "listen", "--pulse-interval", "0"}, bad_pulse, 2},
    {{"poll", "s", "listen", "--pulse-interval", "-10"}, bad_pulse, 2},
    {{"poll", "s", "listen", "--pulse-interval", "ten"}, bad_pulse, 2},
    {{"poll", "s", "listen", "--pulse-interval", "10ms"}, bad_pulse, 2},
    {{"poll", "s", "listen", "--pulse-interval", ""}, bad_pulse, 2},
    {{"poll", "s", "listen", "--pulse-interval", "99999999999999999999"}, bad_pulse, 2},
    {{"poll", "../x", "listen", "--setup"}, bad_name + " '../x'", 2},
    {{"poll", "../../../escaped", "listen", "--setup"}, bad_name, 2},
    {{"poll", "a/b", "listen", "--setup"}, bad_name, 2},
    {{"poll", "..", "listen", "--setup"}, bad_name, 2},
    {{"poll", ".", "listen", "--setup"}, bad_name, 2},
    {{"poll", "", "listen", "--setup"}, bad_name, 2},
    {{"poll", "two words", "listen", "--setup"}, bad_name, 2},
    {{"poll", "caf\xc3\xa9", "listen", "--setup"}, bad_name, 2},
    {{"poll", long_name, "listen", "--setup"}, bad_name, 2},
    {{"poll", "absent", "listen"}, "session 'absent' does not exist", 1},
    {{"send"}, "'send' needs a session name", 2},
    {{"send", "s"}, "'send' needs a sender name", 2},
    {{"send", "s", "r", "extra"}, "unexpected argument 'extra' for 'send'", 2},
    {{"send", "../x", "r"}, bad_name + " '../x'", 2},
    {{"send", "s", "../r"}, "invalid sender name '../r'", 2},
    {{"send", "absent", "r"}, "session 'absent' does not exist", 1, "body\n"},
    {{"stop"}, "'stop' needs a session name", 2},
    {{"stop", "s", "extra"}, "unexpected argument 'extra' for 'stop'", 2},
    {{"stop", "../x"}, bad_name + " '../x'", 2},
    {{"stop", "absent"}, "session 'absent' does not exist", 1},
    {{"send", "s", "r"}, "neither KIV_HOME nor HOME is set", 1, "body\n", {{"KIV_HOME", ""}, {"HOME", ""}}},
    {{"poll", "s", "listen", "--setup"}, "neither KIV_HOME nor HOME is set", 1, {}, {{"KIV_HOME", ""}, {"HOME", ""}}},
    // The hook check reports on stderr and still exits 0.
    {{"hook-check", "extra"}, "unexpected argument 'extra' for 'hook-check'", 0},
    {{"hook-check"}, "hook payload is not JSON", 0, "not json{"},
    {{"hook-check"}, "hook payload is not JSON", 0, "{\"session_id\":\"abc\""},
    {{"hook-check"}, "hook payload is not a JSON object", 0, "[\"abc\"]"},
    {{"hook-check"}, "hook payload's \"session_id\" is not a string", 0, "{\"session_id\":7}"},
    {{"hook-check"}, "no session id", 0, "{}", no_env_id},
    {{"hook-check"}, "no session id", 0, "", no_env_id},
    {{"hook-check"}, "no session has id 'feed'", 0, "{\"session_id\":\"feed\"}"},
    {{"hook-check"}, "no session has id 'beef'", 0, "{}", {{"PARLEY_SESSION_ID", "beef"}}},
    {{"hook-check"}, "no session has id '../x'", 0, "{\"session_id\":\"../x\"}"},
};

// Every path under `root` that is neither on the way to `room` nor inside it.
std::vector<std::filesystem::path> outside(const std::filesystem::path& root, const std::filesystem::path& room) {
  std::vector<std::filesystem::path> strays;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const auto path = entry.path();
    // Compares whole path components, and either path may be the shorter one. With room /r/a/b,
    // the path /r/a runs out first and is on the way, /r/a/b/c uses up the room and is inside, and
    // /r/a/bc differs before either ends and is a stray.
    const auto [room_end, path_end] = std::mismatch(room.begin(), room.end(), path.begin(), path.end());
    const bool on_the_way = path_end == path.end();
    const bool inside = room_end == room.end();
    if (!on_the_way && !inside) strays.push_back(path);
  }
  return strays;
}

TEST(ParleyBadInput, EachCaseGivesOneErrorLineItsStatusAndWritesNothingOutsideTheRoom) {
  ToolHome home;
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    const auto result = home.run(c.args, c.input, c.env);
    EXPECT_EQ(result.exit_code, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("parley: error: ")) << result.err;
    EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
    // Together with the prefix check above, exactly one newline means that no second message or
    // usage text follows the error.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    for (const auto& arg : c.args) {
      if (arg.find("..") != std::string::npos) {
        // This is where the argument would lead if it were joined to the room unchecked: "../x"
        // gives x beside the room, and ".." gives the room's parent, which must not have been
        // created either. The normalising is purely lexical, so it works although the room does
        // not exist.
        EXPECT_FALSE(std::filesystem::exists((home.room() / arg).lexically_normal())) << arg;
      }
    }
  }
  // Comparing with an empty vector, instead of asking for empty(), makes a failure print the stray
  // paths.
  EXPECT_EQ(outside(home.root(), home.room()), std::vector<std::filesystem::path>());
  // Needs its own check, because outside() treats the room itself as on the way and does not
  // report it.
  EXPECT_FALSE(std::filesystem::exists(home.room())) << "no bad input makes a session";
}

// Looks for fragments only, so the text around them can change freely, but the spacing within each
// one is part of the check.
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

}  // namespace
