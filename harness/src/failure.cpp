/*
 * Turns a failed step into a written report and a thrown Failure. Each fail_ operation only
 * composes its message and passes it on to raise, which formats the report, writes it to the
 * thread's capture or stderr, and throws. The report is built on the failing thread, because the
 * thread name, thread id and capture are all looked up for the calling thread.
 */
#include "harness/failure.hpp"

#include <algorithm>

#include "harness/capture.hpp"
#include "harness/thread.hpp"
#include "platform/thread.hpp"

#ifndef TANDEM_SOURCE_ROOT
#define TANDEM_SOURCE_ROOT ""
#endif

namespace harness {

namespace {

// Source files are named relative to the project root, as in the test
// record, in the platform's own form.
std::string relative_source(std::string_view file) {
  std::string path(file);
  std::string root(TANDEM_SOURCE_ROOT);
#if defined(_WIN32)
  // The compiler and the build may spell a path with either separator.
  std::replace(path.begin(), path.end(), '/', '\\');
  std::replace(root.begin(), root.end(), '/', '\\');
#endif
  // Only a leading match is cut: root "/src/app/" turns "/src/app/tests/a.cpp" into "tests/a.cpp".
  // A file outside the root keeps its full path.
  if (!root.empty() && path.starts_with(root)) path.erase(0, root.size());
  return path;
}

// The report must be written before the throw: Failure carries the message but not the position,
// and the message is moved into it.
[[noreturn]] void raise(std::string message, std::source_location where) {
  write_output(failure_report(message, where));
  throw Failure{std::move(message)};
}

std::string joined(std::string_view head, std::string_view tail) {
  std::string text(head);
  text.append(": ");
  text.append(tail);
  return text;
}

}  // namespace

std::string failure_report(std::string_view message, std::source_location where) {
  // Empty for a thread the harness did not name, which the report then shows as "<unnamed>".
  const auto& name = current_thread_name();
  std::string report = "\nthread '";
  report.append(name ? *name : "<unnamed>");
  report.append("' (");
  report.append(std::to_string(platform::current_thread_id()));
  report.append(") failed at ");
  report.append(relative_source(where.file_name()));
  report.append(":" + std::to_string(where.line()) + ":" + std::to_string(where.column()) + ":\n");
  report.append(message);
  report.append("\n");
  return report;
}

// Only builds the text; unlike the fail_ operations it neither reports nor throws.
std::string uncaught_exception_message(const std::exception& error) {
  return std::string("uncaught exception: ") + error.what();
}

void fail_with_error(std::string_view message, const platform::Error& error, std::source_location where) {
  raise(joined(message, error.description()), where);
}

void fail_with_message(std::string_view message, std::source_location where) { raise(std::string(message), where); }

void fail_unexpected(const platform::Error& error, std::source_location where) {
  raise(joined(kUnexpectedErrorText, error.description()), where);
}

void fail_absent(std::source_location where) { raise(std::string(kAbsentValueText), where); }

// The caller's message follows the standard text on the first line, and each value starts a line
// of its own.
void fail_unequal(std::string_view message, std::string_view actual, std::string_view expected,
                  std::source_location where) {
  // Equal-width labels line the two values up, the actual one first.
  std::string text = joined(kNotEqualText, message);
  text.append("\n  actual: ");
  text.append(actual);
  text.append("\nexpected: ");
  text.append(expected);
  raise(std::move(text), where);
}

}  // namespace harness
