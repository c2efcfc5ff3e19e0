/*
 * Checks the settings text and the lifetime of the probe's temporary home: first the JSON alone,
 * then real homes made below the fixture's scratch folder. Expected files are spliced by hand in
 * five_pieces, so key order and spacing are checked as well as content. After a release or a
 * failed creation the scratch folder's entries are counted, which finds a leftover home even when
 * the test never learned its name.
 */
#include "tandem_probe/home.hpp"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>

#include "harness/failure.hpp"
#include "platform/path_text.hpp"
#include "support/raised.hpp"
#include "support/scoped_env.hpp"
#include "support/scratch_tmpdir.hpp"

namespace fs = std::filesystem;

namespace {

// fixed_build_setting.cpp's path with its backslash replaced.
constexpr std::string_view kSettingWithSlashes = "/opt/tandem/bin/parley";

std::string read(const fs::path& path) {
  // Binary mode keeps Windows from turning CR LF into LF, so the comparison sees the bytes on
  // disk.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t entries_in(const fs::path& folder) {
  // The iterator does not descend, so a subfolder counts as one entry whatever it holds.
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Nothing is escaped here, so p must be free of quotes, backslashes and control characters. For /x
// the result is {"env":{"PARLEY":"/x","LIVE":"/x live"},"hooks":{}}.
std::string five_pieces(std::string_view p) {
  std::string text = "{\"env\":{\"PARLEY\":\"";
  text += p;
  text += "\",\"LIVE\":\"";
  text += p;
  text += " live\"},\"hooks\":{}}";
  return text;
}

TEST(SettingsJson, IsTheFivePiecesWithEveryBackslashASlash) {
  struct Case {
    std::string_view setting;
    std::string_view p;
  };
  // In the server path each of the two leading backslashes gives its own slash, and the slash
  // already in the middle stays as it is.
  const Case cases[] = {
      {"/usr/local/bin/parley", "/usr/local/bin/parley"},
      {"C:\\Tools\\parley.exe", "C:/Tools/parley.exe"},
      {"\\\\server\\share/bin\\parley", "//server/share/bin/parley"},
      {"/opt/caf\xc3\xa9/parley", "/opt/caf\xc3\xa9/parley"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    const std::string text = probe::settings_json(c.setting);
    EXPECT_EQ(text, five_pieces(c.p));
    EXPECT_EQ(text.find('\\'), std::string::npos);
  }
}

TEST(SettingsJson, AQuoteOrControlCharacterStillGivesValidJson) {
  for (const std::string path : {"/opt/pa\"rley", "/opt/par\nley\x01"}) {
    SCOPED_TRACE(path);
    const auto parsed = nlohmann::json::parse(probe::settings_json(path));
    EXPECT_EQ(parsed.at("env").at("PARLEY"), path);
    EXPECT_EQ(parsed.at("env").at("LIVE"), path + " live");
    EXPECT_EQ(parsed.at("hooks"), nlohmann::json::object());
  }
}

using MakeHomeTest = selftest::ScratchTmpdirTest;

TEST_F(MakeHomeTest, WritesBothFilesByteForByteIntoAFreshFolder) {
  const auto home = probe::make_home();
  EXPECT_TRUE(home.path().is_absolute());
  EXPECT_EQ(home.path().parent_path(), scratch());
  EXPECT_EQ(entries_in(home.path()), 1u);
  EXPECT_EQ(entries_in(home.path() / ".claude"), 2u);
  EXPECT_EQ(read(home.path() / ".claude/settings.json"), five_pieces(kSettingWithSlashes));
  EXPECT_EQ(read(home.path() / ".claude/LIVE_AGENT_IDS.json"), "{\"ids\":[],\"last_used\":\"\"}");
  // 25 bytes is the text above without a terminating NUL: 1 for the brace, 5 for "ids", 1, 2, 1,
  // 11 for "last_used", 1, 2 and 1.
  EXPECT_EQ(probe::kLiveAgentIdsJson.size(), 25u);
}

TEST_F(MakeHomeTest, ReleaseRemovesTheHomeWithWhatParleyWroteThere) {
  // Kept outside the block, since the home is destroyed at the closing brace and its folder is
  // looked for afterwards.
  fs::path path;
  {
    const auto home = probe::make_home();
    path = home.path();
    fs::create_directories(path / ".kiv/parleyroom/session");
    // The temporary stream closes at the end of this statement, so the file is written and no
    // longer open when the home is released.
    std::ofstream(path / ".kiv/parleyroom/session/info.json") << "{}";
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(entries_in(scratch()), 0u);
}

TEST_F(MakeHomeTest, TwoHomesAliveAtOnceAreDifferentFolders) {
  const auto first = probe::make_home();
  const auto second = probe::make_home();
  EXPECT_NE(first.path(), second.path());
  EXPECT_EQ(read(second.path() / ".claude/settings.json"), five_pieces(kSettingWithSlashes));
}

TEST_F(MakeHomeTest, ReleaseOfAHomeGoneWhollyOrInPartReportsNothing) {
  for (const char* gone : {"", ".claude/settings.json", ".claude"}) {
    SCOPED_TRACE(gone);
    // The home is destroyed as the lambda returns, still inside run_capturing, so a failure
    // reported by its release would show up in raised.
    const auto raised = selftest::run_capturing([&] {
      const auto home = probe::make_home();
      fs::remove_all(home.path() / gone);
    });
    EXPECT_FALSE(raised.failed);
    EXPECT_EQ(raised.report, "");
  }
  EXPECT_EQ(entries_in(scratch()), 0u);
}

TEST_F(MakeHomeTest, AnUnusableTempDirectoryFailsWithTheStandardTextAndLeavesNothing) {
  // This file is the obstacle in the second case and also the one entry that the final count
  // expects.
  std::ofstream(scratch() / "plain_file") << "x";
  struct Case {
    fs::path tmpdir;
    std::string description;
  };
  // Below a missing folder or a regular file, creation fails for root too.
#if defined(_WIN32)
  // Windows and Wine word it differently: the code and the kind decide.
  const Case cases[] = {
      {scratch() / "missing", "(os error 3, kind NotFound)"},
      {scratch() / "plain_file" / "sub", "(os error 3, kind NotFound)"},
  };
#else
  const Case cases[] = {
      {scratch() / "missing", "No such file or directory (os error 2, kind NotFound)"},
      {scratch() / "plain_file/sub", "Not a directory (os error 20, kind Other)"},
  };
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tmpdir);
    selftest::ScopedEnv env(selftest::kTempFolderVariable, platform::path_to_utf8(c.tmpdir));
    // The next line takes __LINE__ - 1 as the line of this call, so nothing may be put between the
    // two.
    const auto raised = selftest::run_capturing([] { probe::make_home(); });
    const int called_at = __LINE__ - 1;
    EXPECT_TRUE(raised.failed);
#if defined(_WIN32)
    // The system's wording is not fixed, so the message itself becomes the expected text once its
    // start and end have been checked; the report must then hold it whole.
    const std::string expected = raised.message;
    EXPECT_TRUE(expected.starts_with(std::string(harness::kUnexpectedErrorText) + ": ")) << expected;
    EXPECT_TRUE(expected.ends_with(c.description)) << expected;
#else
    const std::string expected = std::string(harness::kUnexpectedErrorText) + ": " + c.description;
    EXPECT_EQ(raised.message, expected);
#endif
    // The caller's step, not a line of the piece.
    EXPECT_NE(raised.report.find("home_test.cpp:" + std::to_string(called_at) + ":"), std::string::npos)
        << raised.report;
    EXPECT_NE(raised.report.find(expected), std::string::npos) << raised.report;
  }
  EXPECT_EQ(entries_in(scratch()), 1u);
}

// POSIX alone; selftest/probe/CMakeLists.txt says why Windows leaves it out.
#if !defined(_WIN32)
// Files may not grow past zero bytes for the scope: the first write of a
// settings file fails after the home folder exists.
class NoFileGrowth {
 public:
  // By default SIGXFSZ ends the process when a write would pass the limit. With the signal ignored
  // the write fails with error 27 instead, so it must be ignored before the limit drops.
  NoFileGrowth() : old_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &old_limit_);
    // Only the soft limit goes to zero. The hard limit stays, so that the destructor may raise the
    // soft one again without privileges.
    rlimit none = old_limit_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  NoFileGrowth(const NoFileGrowth&) = delete;
  NoFileGrowth& operator=(const NoFileGrowth&) = delete;
  // The limit is lifted before the old handler returns, so there is no moment at which a write
  // could meet the zero limit with the signal active.
  ~NoFileGrowth() {
    ::setrlimit(RLIMIT_FSIZE, &old_limit_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  void (*old_handler_)(int);
  rlimit old_limit_{};
};

TEST_F(MakeHomeTest, AFailedWriteRemovesTheHomeItHadMade) {
  // Declared outside the block so that the checks run with the old limit back; otherwise test
  // output going to a file could fail to be written too.
  selftest::Raised raised;
  {
    NoFileGrowth limit;
    raised = selftest::run_capturing([] { probe::make_home(); });
  }
  const std::string expected =
      std::string(harness::kUnexpectedErrorText) + ": File too large (os error 27, kind Other)";
  EXPECT_TRUE(raised.failed);
  EXPECT_EQ(raised.message, expected);
  EXPECT_NE(raised.report.find(expected), std::string::npos) << raised.report;
  EXPECT_EQ(entries_in(scratch()), 0u);
}
#endif

}  // namespace
