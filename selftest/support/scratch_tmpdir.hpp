#pragma once

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/temp_dir.hpp"
#include "support/scoped_env.hpp"

namespace selftest {

// A private scratch folder made TMPDIR for the test, so that everything
// created or left behind in the temporary-files folder shows in one place.
class ScratchTmpdirTest : public ::testing::Test {
 protected:
  const std::filesystem::path& scratch() const { return scratch_.path(); }

 private:
  platform::TempDir scratch_ = platform::TempDir::create().value();
  ScopedEnv tmpdir_{"TMPDIR", scratch_.path().string()};
};

}  // namespace selftest
