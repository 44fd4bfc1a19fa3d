#!/usr/bin/env bash
# Installs what is missing, builds, starts the local test chat server in the background and the
# program against it; the server stops when the program ends. Both share the settings file
# .run/root/Data/server.ini (written with the defaults when missing); the program's data root is
# .run/root. Run again while the first is open, it starts one more program against the same
# server, with a data root of its own (.run/root2, .run/root3, ...), so that two users can talk. A bot user talks in the room "Music": a sentence spoken by espeak-ng into
# .run/bot-speech.wav (8000 Hz mono 16-bit, by sox), or a tune when they are missing. The server
# serves the smileys and a few chat pictures (drawn at build time) over HTTP on the settings'
# http_port, which the run sets to 8380 (a port any user may take) and where the settings' smiley
# folder points ("http://127.0.0.1/smileys/"; the port is http_port's).
# Extra arguments go to the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/scripts/install-deps.sh"

jobs=${JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

mkdir -p "$top/.run"
# Each running program holds the lock of its data root; the first free root is this one's.
for n in "" 2 3 4 5 6 7 8; do
  run="$top/.run/root$n"
  exec {lockfd}>"$run.lock"
  flock -n "$lockfd" && break
  exec {lockfd}>&-
  run=
done
[ -n "$run" ] || { echo "Too many programs are running already." >&2; exit 1; }
mkdir -p "$run/Data"
log="$top/.run/testserver.log"
pidfile="$top/.run/testserver.pid"
server=
follower=
if [ "$run" != "$top/.run/root" ] && [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then
  # The first program's server is running: this program joins it.
  cp "$top/.run/root/Data/server.ini" "$run/Data/server.ini"
else
  : >"$log"
  ini="$run/Data/server.ini"
  if [ ! -f "$ini" ]; then
    printf '[server]\naddress=127.0.0.1\nhttp_port=8380\n' >"$ini"
  elif grep -q '^http_port=80$' "$ini"; then
    sed -i 's/^http_port=80$/http_port=8380/' "$ini"
  fi
  grep -q '^smiley_base_url=' "$ini" ||
    printf '\n[web]\nsmiley_base_url=http://127.0.0.1/smileys/\n' >>"$ini"
  speech="$top/.run/bot-speech.wav"
  spoken="$top/.run/bot-speech-espeak.wav"
  rm -f "$speech" "$spoken"
  bot=(--talking-bot)
  if command -v espeak-ng >/dev/null && command -v sox >/dev/null &&
    espeak-ng -w "$spoken" "Welcome to the music room. This is the deejay, testing the voice." &&
    sox "$spoken" -r 8000 -c 1 -b 16 "$speech"; then
    bot+=(--bot-speech "$speech")
  else
    echo "espeak-ng or sox missing: the bot in Music plays a tune" >&2
  fi
  rm -f "$spoken"
  "$top/build/testserver/trelwyn-testserver" --settings "$run/Data/server.ini" "${bot[@]}" \
    --accounts "$top/.run/accounts.dat" \
    --pictures "$top/build/testserver/pictures" >"$log" 2>&1 &
  server=$!
  echo "$server" >"$pidfile"
fi
stop_server() {
  if [ -n "$server" ] && kill -0 "$server" 2>/dev/null; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
}
cleanup() {
  stop_server
  if [ -n "$follower" ]; then
    kill "$follower" 2>/dev/null || true
  fi
}
trap cleanup EXIT INT TERM

if [ -n "$server" ]; then
  for _ in $(seq 100); do
    grep -q "listening on" "$log" && break
    if ! kill -0 "$server" 2>/dev/null; then
      echo "The test chat server did not start:" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.1
  done
  # What the server sees (connections and the commands it receives) shows here as it happens.
  tail -n +1 -f "$log" &
  follower=$!
fi

status=0
"$top/build/app/trelwyn" --root "$run" "$@" || status=$?
stop_server
sleep 0.3 # the follower prints the server's last lines
exit "$status"
