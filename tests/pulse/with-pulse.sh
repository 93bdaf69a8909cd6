#!/usr/bin/env bash
# with-pulse.sh COMMAND...
# Runs COMMAND against a private PulseAudio sound server with one null sink ("zoq_sink", 32-bit
# float stereo at 44.1 kHz), then stops the server. Exits with COMMAND's exit code.
# COMMAND sees PULSE_SERVER and SDL_AUDIODRIVER=pulseaudio, ZOQ_PULSE_SINK (the sink's name)
# and ZOQ_PULSE_CTL: a command that controls the server: "stop", "start", or "restart" (kills
# it outright and starts it again).
set -euo pipefail

tmp=$(mktemp -d)
export XDG_RUNTIME_DIR=$tmp/runtime HOME=$tmp/home PULSE_RUNTIME_PATH=$tmp/runtime/pulse
mkdir -p "$PULSE_RUNTIME_PATH" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
# No client may start a server of its own, whatever happens to ours.
printf 'autospawn = no\n' >"$tmp/client.conf"
export PULSE_CLIENTCONFIG=$tmp/client.conf
export PULSE_SERVER=unix:$tmp/native
export ZOQ_PULSE_SINK=zoq_sink
export SDL_AUDIODRIVER=pulseaudio
export LC_ALL=C
# The sound server's client library is beyond the sanitizers' sight; see the files.
here=$(cd "$(dirname "$0")" && pwd)
export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}suppressions=$here/tsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"

cat >"$tmp/server.sh" <<SCRIPT
#!/usr/bin/env bash
# server.sh start|stop|restart: the private server, its pid kept in $tmp/pid.
set -euo pipefail
stop() {
  local pid
  pid=\$(cat "$tmp/pid" 2>/dev/null) || return 0
  kill -\${1:-TERM} "\$pid" 2>/dev/null || true
  for _ in \$(seq 200); do
    kill -0 "\$pid" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$tmp/pid"
}
start() {
  # --system=no with -n and --exit-idle-time=-1: a plain server of our own that only loads
  # the modules given here and stays up with no client. As root it needs the system flag off.
  setsid pulseaudio -n --daemonize=no --system=no --exit-idle-time=-1 --disallow-exit \\
    --use-pid-file=no --log-target=file:"$tmp/pulse.log" \\
    -L "module-native-protocol-unix socket=$tmp/native auth-anonymous=1" \\
    -L "module-null-sink sink_name=$ZOQ_PULSE_SINK format=float32le rate=44100 channels=2" \\
    </dev/null >/dev/null 2>>"$tmp/pulse.err" &
  echo \$! >"$tmp/pid"
  local up=0
  for _ in \$(seq 400); do
    if timeout 5 pactl info >/dev/null 2>&1; then up=1; break; fi
    kill -0 "\$(cat "$tmp/pid")" 2>/dev/null || break
    sleep 0.05
  done
  if [ "\$up" = 0 ]; then
    echo "with-pulse.sh: the sound server did not start" >&2
    cat "$tmp/pulse.err" "$tmp/pulse.log" >&2 2>/dev/null || true
    return 1
  fi
  # A null sink starts by rendering two seconds ahead, and any change of latency waits for the
  # end of that block; a sound card plays as soon as asked. A recording that asks for 5 ms keeps
  # the sink at that latency while it lives, and a suspend and resume ends the first block.
  # It records until the server goes away.
  parec -d "$ZOQ_PULSE_SINK.monitor" --latency-msec=25 --raw >/dev/null 2>&1 </dev/null &
  timeout 5 pactl suspend-sink "$ZOQ_PULSE_SINK" 1
  timeout 5 pactl suspend-sink "$ZOQ_PULSE_SINK" 0
}
case "\$1" in
  start) start ;;
  stop) stop TERM ;;
  restart) stop KILL; start ;;
esac
SCRIPT
chmod +x "$tmp/server.sh"
export ZOQ_PULSE_CTL="$tmp/server.sh"

trap '"$tmp/server.sh" stop; rm -rf "$tmp"' EXIT

started=0
for attempt in 1 2 3; do
  if "$tmp/server.sh" start; then
    started=1
    break
  fi
  "$tmp/server.sh" stop
  echo "with-pulse.sh: attempt $attempt failed, trying again" >&2
done
[ "$started" = 1 ] || exit 1

set +e
"$@"
status=$?
set -e
exit "$status"
