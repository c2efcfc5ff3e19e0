/*
 * Parses parley's arguments into one Request variant, or into a usage error with a message ready
 * to print. The first word picks a parser, which takes its words from the front of a span and
 * refuses what is left over. Nothing is looked up or changed here: whether a session exists, for
 * example, is not checked.
 */
#include "parley/src/command_line.hpp"

#include <charconv>

#include "parley/src/diagnostics.hpp"
#include "parley/src/limits.hpp"
#include "parley/src/state_layout.hpp"

namespace parley {

namespace {

// Gives the errors made in this file the kind InvalidInput; the result converts to whichever
// Expected type the caller returns.
platform::Unexpected usage(std::string message) {
  return platform::unexpected(platform::Error::custom(platform::ErrorKind::InvalidInput, std::move(message)));
}

// Takes the next argument as a name of the given role ("session", "sender").
platform::Expected<std::string> take_name(std::span<const std::string_view>& args, const char* role,
                                          std::string_view command) {
  if (args.empty()) return usage("'" + std::string(command) + "' needs a " + role + " name");
  const std::string_view name = args.front();
  // The span is the caller's own, so the next call sees the following argument. The word is
  // consumed before it is checked, which does no harm because callers give up on an error.
  args = args.subspan(1);
  if (name.starts_with("-")) {
    // An option where a name belongs; taking it as a name would hide the mistake.
    return usage("invalid " + std::string(role) + " name " + in_quotes(name) + ": a name may not begin with '-'");
  }
  if (!is_safe_name(name)) {
    return usage("invalid " + std::string(role) + " name " + in_quotes(name) + ": use 1 to " +
                 std::to_string(kMaxNameLength) +
                 " letters, digits, '.', '_' or '-', not beginning with '-', and not '.' or '..'");
  }
  // Returns a copy, so that the Request owns its names and doesn't depend on the argument views.
  return std::string(name);
}

// Succeeds only on an empty rest. Otherwise just the first extra word is reported, as an option if
// it begins with '-' and as an argument if not.
platform::Expected<void> no_more(std::span<const std::string_view> args, std::string_view command) {
  if (args.empty()) return {};
  const std::string_view extra = args.front();
  if (extra.starts_with("-")) {
    return usage("unknown option " + in_quotes(extra) + " for '" + std::string(command) + "'");
  }
  return usage("unexpected argument " + in_quotes(extra) + " for '" + std::string(command) + "'");
}

platform::Expected<std::chrono::milliseconds> parse_pulse(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so "100ms" yields 100 with the end
  // short of the text and is refused. It also takes no leading space or '+', and reports a number
  // too large for long long as an error. Of the values that parse, 0 and 3600001 fall just outside
  // the range, while 1 and 3600000 are accepted.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 ||
      value > kMaxPulse.count()) {
    return usage("pulse interval must be a positive number of milliseconds up to " + std::to_string(kMaxPulse.count()) +
                 ", got " + in_quotes(text));
  }
  return std::chrono::milliseconds(value);
}

// Expects the session, then the word 'listen', then options. For "room listen --pulse-interval
// 250" the session is "room", the pulse becomes 250 ms and setup stays false.
platform::Expected<Request> parse_poll(std::span<const std::string_view> args) {
  auto session = take_name(args, "session", "poll");
  if (!session) return platform::unexpected(std::move(session).error());
  if (args.empty()) return usage("'poll' needs an action: 'listen'");
  if (args.front() != "listen") {
    return usage("unknown poll action " + in_quotes(args.front()) + " (expected 'listen')");
  }
  args = args.subspan(1);
  ListenRequest request{.session = std::move(*session)};
  // Options may come in either order. A repeated one is accepted, and for the pulse interval the
  // last value wins.
  while (!args.empty()) {
    const std::string_view option = args.front();
    args = args.subspan(1);
    if (option == "--setup") {
      request.setup = true;
    } else if (option == "--pulse-interval") {
      if (args.empty()) return usage("'--pulse-interval' needs a value in milliseconds");
      // The next word is taken as the value even if it looks like an option, so "--pulse-interval
      // --setup" fails as a bad interval rather than as a missing one.
      auto pulse = parse_pulse(args.front());
      if (!pulse) return platform::unexpected(std::move(pulse).error());
      request.pulse = *pulse;
      // Drops the value; left in place, it would be read as an option in the next round.
      args = args.subspan(1);
    } else {
      // Borrows the wording of no_more by handing it this one word. The span is never empty, so
      // there is always an error to take.
      return platform::unexpected(no_more(std::span(&option, 1), "poll listen").error());
    }
  }
  return Request(std::move(request));
}

// The order of the two names is fixed: the first is the session, the second the sender. With one
// name given, the error is therefore about the missing sender.
platform::Expected<Request> parse_send(std::span<const std::string_view> args) {
  auto session = take_name(args, "session", "send");
  if (!session) return platform::unexpected(std::move(session).error());
  auto sender = take_name(args, "sender", "send");
  if (!sender) return platform::unexpected(std::move(sender).error());
  if (auto rest = no_more(args, "send"); !rest) return platform::unexpected(std::move(rest).error());
  return Request(SendRequest{.session = std::move(*session), .sender = std::move(*sender)});
}

platform::Expected<Request> parse_stop(std::span<const std::string_view> args) {
  auto session = take_name(args, "session", "stop");
  if (!session) return platform::unexpected(std::move(session).error());
  if (auto rest = no_more(args, "stop"); !rest) return platform::unexpected(std::move(rest).error());
  return Request(StopRequest{.session = std::move(*session)});
}

}  // namespace

// Only the first word is tried as a command, so an option placed before it is an error, except for
// --help and -h standing alone.
platform::Expected<Request> parse_command_line(std::span<const std::string_view> args) {
  if (args.empty()) return usage("missing command (see 'parley --help')");
  const std::string_view command = args.front();
  const auto rest = args.subspan(1);
  if (command == "--help" || command == "-h") {
    // Even help refuses extra words: "--help send" is a usage error. The message says '--help'
    // also when -h was typed.
    if (auto more = no_more(rest, "--help"); !more) return platform::unexpected(std::move(more).error());
    return Request(HelpRequest{});
  }
  if (command == "poll") return parse_poll(rest);
  if (command == "send") return parse_send(rest);
  if (command == "stop") return parse_stop(rest);
  if (command == "hook-check") {
    if (auto more = no_more(rest, "hook-check"); !more) return platform::unexpected(std::move(more).error());
    return Request(HookCheckRequest{});
  }
  // Reached only when no command matched; the split decides merely whether the word is called an
  // option or a command.
  if (command.starts_with("-")) return usage("unknown option " + in_quotes(command) + " (see 'parley --help')");
  return usage("unknown command " + in_quotes(command) + " (see 'parley --help')");
}

// The view refers to a string literal, so it stays valid for the whole run. Its figures are plain
// text: a change of kDefaultPulse, for instance, has to be repeated here by hand.
std::string_view help_text() noexcept {
  return R"(parley: deliver messages to named listener sessions.

Usage:
  parley poll <session> listen [--setup] [--pulse-interval MS]
      Listen on the session: every pulse (default 100 ms), claim its pending
      messages, oldest first, and print each body as a line on standard output.
      --setup creates the session and writes its info.json with a fresh
      "session_id"; without it the session must exist. Runs until stopped;
      exits 1 if it cannot write a message, which then stays queued.
  parley send <session> <sender>
      Queue standard input as one message for the session; one trailing
      newline is not part of the body, which may be at most 16 MiB. The
      session must exist.
  parley hook-check
      Read a JSON hook payload {"session_id":"..."} from standard input (the id
      comes from PARLEY_SESSION_ID when the payload has none, or an empty one),
      claim that session's pending messages and print each body as a line.
      Always exits 0; problems are reported on standard error.
  parley stop <session>
      Ask the session's listener to stop and wait until it has exited, at most 5 s.
  parley --help
      Show this text.

Each message is delivered once: by the listener or by a hook check, never both.
A message is removed only once it was written in full; one whose consumer died
or could not write is delivered by the next listener pulse or hook check.
Entries of the queue that are not regular files, and files over 16 MiB, are
moved to the session's set-aside/ folder with a warning.
Session and sender names are 1 to 100 letters, digits, '.', '_' or '-', and do
not begin with '-'.
State lives in $KIV_HOME, else $HOME/.kiv, under parleyroom/<session>/; parley
follows no link inside it.

Exit status:
  0  success (hook-check: always)
  1  runtime error: no such session, a listener already running, a stop that
     timed out, a file that could not be read or written, a body too large
  2  usage error: unknown command or option, missing or invalid argument
)";
}

}  // namespace parley
