#!/usr/bin/env bash
# The Windows parley against links planted in its state folder. Under Wine no
# Windows program can make a link, so this plants them from Linux, where Wine
# follows them whatever it is asked: parley must see where an open led and
# refuse it, and leave what a link names untouched.
#   wine_links_test.sh <emulator> <parley.exe>
set -euo pipefail
emulator=$1
parley=$2

root=$(mktemp -d)
listener=
cleanup() {
  if [ -n "$listener" ]; then kill "$listener" 2>/dev/null || true; wait "$listener" 2>/dev/null || true; fi
  rm -rf "$root"
}
trap cleanup EXIT

state="$root/state"
session="$state/parleyroom/s"
outside="$root/outside"
mkdir -p "$state" "$outside"
echo SECRET >"$outside/secret"
echo '{"session_id":"planted"}' >"$outside/info.json"
# Wine shows the Unix root as Z:.
export KIV_HOME="Z:${state//\//\\}"
failures=0

run() { "$emulator" "$parley" "$@" 2>"$root/err" >"$root/out" && status=0 || status=$?; }

# Expects the last run's status, no output, and an error line that holds $2.
expect() {
  local what=$1 want_status=$2 want_error=$3
  if [ "$status" -ne "$want_status" ] || [ -s "$root/out" ] || ! grep -qF -- "$want_error" "$root/err"; then
    echo "FAILED: $what: status $status (want $want_status), stdout '$(cat "$root/out")', stderr '$(cat "$root/err")'"
    failures=$((failures + 1))
  fi
  if [ "$(cat "$outside/secret")" != SECRET ] || [ "$(ls "$outside")" != "$(printf 'info.json\nsecret')" ]; then
    echo "FAILED: $what: the outside folder changed: $(ls "$outside")"
    failures=$((failures + 1))
  fi
}

# A session with one queued message.
"$emulator" "$parley" poll s listen --setup --pulse-interval 10 </dev/null >/dev/null 2>&1 &
listener=$!
for _ in $(seq 100); do [ -f "$session/info.json" ] && break; sleep 0.1; done
"$emulator" "$parley" stop s >/dev/null
wait "$listener" || true
listener=
id=$(sed 's/.*"session_id":"\([0-9a-f]*\)".*/\1/' "$session/info.json")
echo queued | "$emulator" "$parley" send s r

linked=" is a link, which parley does not follow inside its state folder"

mv "$session/tmp" "$root/tmp.real" && ln -s "$outside" "$session/tmp"
run send s r <<<"sneaked"
expect "tmp a link, send" 1 "tmp$linked"
rm "$session/tmp" && mv "$root/tmp.real" "$session/tmp"

mv "$session/claimed" "$root/claimed.real" && ln -s "$outside" "$session/claimed"
run hook-check <<<"{\"session_id\":\"$id\"}"
expect "claimed a link, hook check" 0 "claimed$linked"
rm "$session/claimed" && mv "$root/claimed.real" "$session/claimed"

mv "$session/info.json" "$root/info.real" && ln -s "$outside/info.json" "$session/info.json"
run poll s listen </dev/null
expect "info.json a link, listen without setup" 1 "info.json$linked"
rm "$session/info.json" && mv "$root/info.real" "$session/info.json"

mv "$session/listener.lock" "$root/lock.real" && ln -s "$outside/made-by-lock" "$session/listener.lock"
run poll s listen --setup </dev/null
expect "dangling listener.lock link, listen" 1 "listener.lock$linked"
rm "$session/listener.lock" && mv "$root/lock.real" "$session/listener.lock"

# Under Wine a link in the queue cannot be set aside either: moving it would
# move what it names. It is refused, and stays.
ln -s "$outside/secret" "$session/pending/00-planted"
run hook-check <<<"{\"session_id\":\"$id\"}"
expect "link to a file outside in pending, hook check" 0 "00-planted is a link, which parley cannot move or remove here"
rm "$session/pending/00-planted"

mv "$session" "$root/session.real" && ln -s "$outside" "$session"
run send s r <<<"sneaked"
expect "session folder a link, send" 1 "s$linked"
rm "$session" && mv "$root/session.real" "$session"

# The queued message is still there, whole, for the next consumer.
run hook-check <<<"{\"session_id\":\"$id\"}"
if [ "$status" -ne 0 ] || [ "$(cat "$root/out")" != queued ]; then
  echo "FAILED: the queued message did not come out: '$(cat "$root/out")' '$(cat "$root/err")'"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "all link cases refused"
exit "$failures"
