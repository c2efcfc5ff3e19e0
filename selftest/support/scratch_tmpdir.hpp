#pragma once

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/path_text.hpp"
#include "platform/temp_dir.hpp"
#include "support/scoped_env.hpp"

namespace selftest {

// The variable that names the temporary-files folder: the first that
// GetTempPathW reads on Windows.
#if defined(_WIN32)
inline constexpr const char* kTempFolderVariable = "TMP";
#else
inline constexpr const char* kTempFolderVariable = "TMPDIR";
#endif

// A private scratch folder made the temporary-files folder for the test, so
// that everything created or left behind there shows in one place.
class ScratchTmpdirTest : public ::testing::Test {
 protected:
  const std::filesystem::path& scratch() const { return scratch_.path(); }

 private:
  platform::TempDir scratch_ = platform::TempDir::create().value();
  ScopedEnv tmpdir_{kTempFolderVariable, platform::path_to_utf8(scratch_.path())};
};

}  // namespace selftest
