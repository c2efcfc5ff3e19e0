#pragma once

#include <exception>
#include <optional>
#include <source_location>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "platform/expected.hpp"

namespace harness {

// The three standard texts, the same for every step that uses them.
inline constexpr std::string_view kUnexpectedErrorText = "expected success, found an error";
inline constexpr std::string_view kAbsentValueText = "expected a value, found none";
inline constexpr std::string_view kNotEqualText = "assertion failed: actual == expected";

// What a failed step throws once its report is written. Deliberately not a
// std::exception: only a thread boundary may catch it.
struct Failure {
  std::string message;
};

// The five failure operations. Each forms its message, writes the report at
// once into the current capture (stderr without one), then throws Failure.
[[noreturn]] void fail_with_error(std::string_view message, const platform::Error& error,
                                  std::source_location where = std::source_location::current());
[[noreturn]] void fail_with_message(std::string_view message,
                                    std::source_location where = std::source_location::current());
[[noreturn]] void fail_unexpected(const platform::Error& error,
                                  std::source_location where = std::source_location::current());
[[noreturn]] void fail_absent(std::source_location where = std::source_location::current());
[[noreturn]] void fail_unequal(std::string_view message, std::string_view actual, std::string_view expected,
                               std::source_location where = std::source_location::current());

// The message for an ordinary exception that reached a thread's boundary.
std::string uncaught_exception_message(const std::exception& error);

// The report one failure leaves: an empty line, the thread and the position,
// the message, a line end. Exposed for the tests of its layout.
std::string failure_report(std::string_view message, std::source_location where);

// The steps read as one line each: give the value, or report and unwind.

template <class T>
T expect(platform::Expected<T>&& result, std::string_view message,
         std::source_location where = std::source_location::current()) {
  if (!result) fail_with_error(message, result.error(), where);
  return std::move(result).value();
}

inline void expect(platform::Expected<void>&& result, std::string_view message,
                   std::source_location where = std::source_location::current()) {
  if (!result) fail_with_error(message, result.error(), where);
}

template <class T>
T expect(std::optional<T>&& value, std::string_view message,
         std::source_location where = std::source_location::current()) {
  if (!value) fail_with_message(message, where);
  return *std::move(value);
}

template <class T>
T unwrap(platform::Expected<T>&& result, std::source_location where = std::source_location::current()) {
  if (!result) fail_unexpected(result.error(), where);
  return std::move(result).value();
}

inline void unwrap(platform::Expected<void>&& result, std::source_location where = std::source_location::current()) {
  if (!result) fail_unexpected(result.error(), where);
}

template <class T>
T unwrap(std::optional<T>&& value, std::source_location where = std::source_location::current()) {
  if (!value) fail_absent(where);
  return *std::move(value);
}

namespace detail {
template <class T>
std::string plain_form(const T& value) {
  std::ostringstream out;
  if constexpr (std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>) {
    out << static_cast<int>(value);
  } else {
    out << value;
  }
  return out.str();
}
}  // namespace detail

template <class A, class E>
void assert_equal(const A& actual, const E& expected, std::string_view message,
                  std::source_location where = std::source_location::current()) {
  if (!(actual == expected)) {
    fail_unequal(message, detail::plain_form(actual), detail::plain_form(expected), where);
  }
}

}  // namespace harness
