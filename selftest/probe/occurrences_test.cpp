/*
 * Checks count_occurrences against a table of texts, markers and expected counts.
 */
#include "tandem_probe/occurrences.hpp"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* haystack;
  const char* needle;
  std::size_t count;
};

TEST(CountOccurrences, CountsNonOverlappingMatchesLeftToRight) {
  // In aaaaa the marker aa matches at 0 and 2, and the single a left over is too short. An empty
  // marker counts as 0.
  const Case cases[] = {
      {"", "RACE", 0},
      {"RACE_1\n", "RACE_1", 1},
      {"RACE_1\nRACE_1\n", "RACE_1", 2},
      {"delivered: RACE_1 (again RACE_1)", "RACE_1", 2},
      {"aaaaa", "aa", 2},  // resumes after each match
      {"abab", "aba", 1},
      {"RACE_10", "RACE_1", 1},  // a longer marker still holds the shorter one
      {"RACE_", "RACE_1", 0},
      {"anything", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(probe::count_occurrences(c.haystack, c.needle), c.count)
        << "[" << c.haystack << "] / [" << c.needle << "]";
  }
}

}  // namespace
