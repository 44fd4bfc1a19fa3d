#!/usr/bin/env bash
# Installs what is missing, builds the program, the local test chat server and the pictures the
# server serves (only those: the tests, benchmarks and fuzz targets are left to scripts/test.sh),
# starts the server in the background and the program against it. Run again while one is open, it
# starts one more program against the same server, with a data root of its own (.run/root2,
# .run/root3, ...; the first program's is .run/root), so that two users can talk.
#
# The server's lifetime: each running program holds an flock on its data root's lock file
# (.run/rootN.lock) as long as its run command runs; the kernel drops it when the run command ends
# however it ends. Starting and stopping are decided under one more lock, .run/server.lock: a run
# that finds no live server (.run/testserver.pid) starts one, any other joins it; a run that ends
# gives up its root's lock and stops the server only when no other root's lock is held, that is
# when it was the last program of the run command. So the server stays up while any program runs,
# whichever leaves first. A server left behind by a run that was killed outright is reused by the
# next run and stopped by the last program to leave then.
#
# The server's settings are .run/root/Data/server.ini (written with the defaults when missing; the
# other roots take a copy). A bot user talks in the room "Music": a sentence spoken by espeak-ng
# into .run/bot-speech.wav (8000 Hz mono 16-bit, by sox), or a tune when they are missing. The
# server serves the smileys and a few chat pictures (drawn at build time) over HTTP on the
# settings' http_port, which the run sets to 8380 (a port any user may take) and where the
# settings' smiley folder points ("http://127.0.0.1/smileys/"; the port is http_port's).
# Extra arguments go to the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/scripts/install-deps.sh"

jobs=${JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target trelwyn trelwyn-testserver trelwyn_pictures

mkdir -p "$top/.run"
log="$top/.run/testserver.log"
pidfile="$top/.run/testserver.pid"
exec {serverlockfd}>"$top/.run/server.lock"
flock "$serverlockfd"
# Each running program holds the lock of its data root; the first free root is this one's.
for n in "" 2 3 4 5 6 7 8; do
  run="$top/.run/root$n"
  exec {lockfd}>"$run.lock"
  flock -n "$lockfd" && break
  exec {lockfd}>&-
  run=
done
[ -n "$run" ] || { echo "Too many programs are running already." >&2; exit 1; }
mkdir -p "$run/Data" "$top/.run/root/Data"
ini="$top/.run/root/Data/server.ini"
server=
follower=
server_alive() { [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; }

# True when a program other than this one still holds its data root's lock. Called under
# server.lock, so no run picks a root while the locks are probed.
others_running() {
  local m file fd
  for m in "" 2 3 4 5 6 7 8; do
    file="$top/.run/root$m.lock"
    [ "$file" = "$run.lock" ] || [ ! -f "$file" ] && continue
    exec {fd}>"$file"
    if ! flock -n "$fd"; then
      exec {fd}>&-
      return 0
    fi
    exec {fd}>&-
  done
  return 1
}

# Stops the server when this is the last program of the run command.
leave() {
  if [ -n "$follower" ]; then
    kill "$follower" 2>/dev/null || true
  fi
  flock "$serverlockfd"
  exec {lockfd}>&-
  if ! others_running && server_alive; then
    local pid
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    rm -f "$pidfile"
  fi
  flock -u "$serverlockfd"
}
trap leave EXIT
trap 'exit 130' INT TERM

if server_alive; then
  # A program of the run command is running already, with its server: this program joins it.
  :
else
  : >"$log"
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
  # The server outlives this run command when later programs still use it: it holds none of the
  # run command's locks and ignores the terminal's Ctrl-C.
  "$top/build/testserver/trelwyn-testserver" --settings "$ini" "${bot[@]}" \
    --accounts "$top/.run/accounts.dat" --pictures "$top/build/testserver/pictures" \
    >"$log" 2>&1 {serverlockfd}>&- {lockfd}>&- &
  server=$!
  echo "$server" >"$pidfile"
  for _ in $(seq 100); do
    grep -q "listening on" "$log" && break
    if ! kill -0 "$server" 2>/dev/null; then
      echo "The test chat server did not start:" >&2
      cat "$log" >&2
      rm -f "$pidfile"
      exit 1
    fi
    sleep 0.1
  done
  # What the server sees (connections and the commands it receives) shows here as it happens.
  tail -n +1 -f "$log" {serverlockfd}>&- {lockfd}>&- &
  follower=$!
fi
[ "$run" = "$top/.run/root" ] || cp "$ini" "$run/Data/server.ini"
flock -u "$serverlockfd"

status=0
"$top/build/app/trelwyn" --root "$run" "$@" {serverlockfd}>&- {lockfd}>&- || status=$?
sleep 0.3 # the follower prints the server's last lines
exit "$status"
