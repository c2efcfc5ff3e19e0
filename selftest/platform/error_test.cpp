/*
 * Builds errors from errno values and from custom messages, then compares the kind and the full
 * description of each. The expected texts and numbers are those of Linux, so the table fits a
 * system with the same wording and codes. An errno without a kind of its own, here ECHILD, must
 * come out as Other.
 */
#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using platform::Error;
using platform::ErrorKind;

// One form for every error: the message, then the system's code when it gave
// one, and always the kind.
TEST(ErrorDescription, NamesMessageCodeAndKind) {
  struct Case {
    Error error;
    ErrorKind kind;
    const char* description;
  };
  // The in_context rows show that context goes in front of the message with ": " and leaves the
  // kind, and any system code, as they were.
  const Case cases[] = {
      {Error::from_errno(ENOENT), ErrorKind::NotFound, "No such file or directory (os error 2, kind NotFound)"},
      {Error::from_errno(EACCES), ErrorKind::PermissionDenied,
       "Permission denied (os error 13, kind PermissionDenied)"},
      {Error::from_errno(EPIPE), ErrorKind::BrokenPipe, "Broken pipe (os error 32, kind BrokenPipe)"},
      {Error::from_errno(ECHILD), ErrorKind::Other, "No child processes (os error 10, kind Other)"},
      {Error::custom(ErrorKind::InvalidInput, "argument holds a NUL byte"), ErrorKind::InvalidInput,
       "argument holds a NUL byte (kind InvalidInput)"},
      {Error::custom(ErrorKind::Json, "unexpected NUL byte at line 1, column 3"), ErrorKind::Json,
       "unexpected NUL byte at line 1, column 3 (kind Json)"},
      {Error::from_errno(ENOENT).in_context("reading /x"), ErrorKind::NotFound,
       "reading /x: No such file or directory (os error 2, kind NotFound)"},
      {Error::custom(ErrorKind::AlreadyExists, "taken").in_context("listening"), ErrorKind::AlreadyExists,
       "listening: taken (kind AlreadyExists)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(c.error.kind(), c.kind);
    EXPECT_EQ(c.error.description(), c.description);
  }
}

}  // namespace
