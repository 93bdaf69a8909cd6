#!/usr/bin/env bash
# with-pulse.sh [--server pulseaudio|pipewire] COMMAND...
# Runs COMMAND against a private sound server that speaks PulseAudio's protocol, with one null
# sink ("zoq_sink", 32-bit float stereo at 44.1 kHz) as the default, then stops the server.
# pulseaudio (the default): a private PulseAudio. pipewire: a private session bus, PipeWire,
# WirePlumber and PipeWire's PulseAudio service, the graph running at 44.1 kHz. There the sink
# belongs to PipeWire itself, as a sound card's would, so that it outlives a restart of the
# PulseAudio service (one loaded through the service goes with it).
# Exits with COMMAND's exit code.
# COMMAND sees PULSE_SERVER, ZOQ_SOUND_SERVER (pulseaudio or pipewire), ZOQ_PULSE_SINK (the
# sink's name), ZOQ_PAREC_LATENCY (the smallest latency in ms that recording takes on this
# server) and ZOQ_PULSE_CTL: a command that controls the server: "stop", "start", "restart"
# (kills it outright and starts it again), "freeze" and "thaw" (SIGSTOP and SIGCONT), "pids"
# (prints a line "NAME PID" for each process of the sound server: pulseaudio; or pipewire and
# pipewire-pulse). On PipeWire the server is its PulseAudio service; PipeWire itself stays up.
# SDL_AUDIODRIVER is unset, so that the library picks its output as it would on a desktop.
set -euo pipefail

server=pulseaudio
if [ "${1:-}" = --server ]; then
  server=$2
  shift 2
fi
case "$server" in
  pulseaudio|pipewire) ;;
  *) echo "with-pulse.sh: unknown server $server" >&2; exit 2 ;;
esac

tmp=$(mktemp -d)
export XDG_RUNTIME_DIR=$tmp/runtime HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_STATE_HOME=$tmp/home/.state
export PULSE_RUNTIME_PATH=$tmp/runtime/pulse
mkdir -p "$PULSE_RUNTIME_PATH" "$HOME" "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d"
chmod 700 "$XDG_RUNTIME_DIR"
# No client may start a server of its own, whatever happens to ours.
printf 'autospawn = no\n' >"$tmp/client.conf"
export PULSE_CLIENTCONFIG=$tmp/client.conf
export ZOQ_SOUND_SERVER=$server
export ZOQ_PULSE_SINK=zoq_sink
unset SDL_AUDIODRIVER
export LC_ALL=C
if [ "$server" = pulseaudio ]; then
  export PULSE_SERVER=unix:$tmp/native ZOQ_PAREC_LATENCY=5
else
  export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native ZOQ_PAREC_LATENCY=20
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$tmp/bus
  # The graph at the sink's rate, so that nothing is resampled on the way to the monitor.
  cat >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/zoq.conf" <<CONF
context.properties = { default.clock.rate = 44100 default.clock.allowed-rates = [ 44100 ] }
context.objects = [
  { factory = adapter
    args = { factory.name = support.null-audio-sink node.name = $ZOQ_PULSE_SINK
             media.class = Audio/Sink audio.format = F32LE audio.rate = 44100 audio.channels = 2
             audio.position = [ FL FR ] monitor.channel-volumes = true } }
]
CONF
fi
# The sound server's client library is beyond the sanitizers' sight; see the files.
here=$(cd "$(dirname "$0")" && pwd)
export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}suppressions=$here/tsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"

cat >"$tmp/server.sh" <<SCRIPT
#!/usr/bin/env bash
# server.sh start|stop|restart|freeze|thaw|pids|end: the private server, its pid kept in $tmp/pid.
set -euo pipefail
server=$server
kill_and_wait() {
  local file=\$1 signal=\$2 pid
  pid=\$(cat "\$file" 2>/dev/null) || return 0
  kill -CONT "\$pid" 2>/dev/null || true
  kill -\$signal "\$pid" 2>/dev/null || true
  for _ in \$(seq 200); do
    kill -0 "\$pid" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "\$file"
}
stop() { kill_and_wait "$tmp/pid" "\${1:-TERM}"; }
# PipeWire's session: the bus, PipeWire and WirePlumber, started once.
session() {
  [ -f "$tmp/pipewire.pid" ] && return 0
  setsid dbus-daemon --session --address="\$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile \\
    </dev/null >/dev/null 2>>"$tmp/session.err" &
  echo \$! >"$tmp/dbus.pid"
  for _ in \$(seq 200); do [ -S "$tmp/bus" ] && break; sleep 0.05; done
  setsid pipewire </dev/null >/dev/null 2>>"$tmp/session.err" &
  echo \$! >"$tmp/pipewire.pid"
  for _ in \$(seq 200); do [ -S "\$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.05; done
  setsid wireplumber </dev/null >/dev/null 2>>"$tmp/session.err" &
  echo \$! >"$tmp/wireplumber.pid"
}
start() {
  if [ "\$server" = pulseaudio ]; then
    # --system=no with -n and --exit-idle-time=-1: a plain server of our own that only loads
    # the modules given here and stays up with no client. As root it needs the system flag off.
    # --realtime=no: as root the sink's thread runs at a real-time priority under a limit of 200
    # ms of processor time without a pause, which the kernel enforces by killing the server. On a
    # busy machine the server was found gone (connection refused) after a test froze and thawed
    # it, as a thread catching up would be; a test's server needs no real-time priority.
    setsid pulseaudio -n --daemonize=no --system=no --realtime=no --exit-idle-time=-1 --disallow-exit \\
      --use-pid-file=no --log-target=file:"$tmp/pulse.log" \\
      -L "module-native-protocol-unix socket=$tmp/native auth-anonymous=1" \\
      -L "module-null-sink sink_name=$ZOQ_PULSE_SINK format=float32le rate=44100 channels=2" \\
      </dev/null >/dev/null 2>>"$tmp/pulse.err" &
  else
    session
    setsid pipewire-pulse </dev/null >/dev/null 2>>"$tmp/pulse.err" &
  fi
  echo \$! >"$tmp/pid"
  local up=0
  for _ in \$(seq 400); do
    if timeout 5 pactl info >/dev/null 2>&1; then up=1; break; fi
    kill -0 "\$(cat "$tmp/pid")" 2>/dev/null || break
    sleep 0.05
  done
  if [ "\$up" = 0 ]; then
    echo "with-pulse.sh: the sound server did not start" >&2
    cat "$tmp/pulse.err" "$tmp/pulse.log" "$tmp/session.err" >&2 2>/dev/null || true
    return 1
  fi
  if [ "\$server" = pipewire ]; then
    for _ in \$(seq 200); do
      timeout 5 pactl list short sinks 2>/dev/null | grep -q "^[0-9]*\s$ZOQ_PULSE_SINK\s" && break
      sleep 0.05
    done
    timeout 5 pactl set-default-sink $ZOQ_PULSE_SINK
  fi
  # PulseAudio's null sink starts by rendering two seconds ahead, and any change of latency
  # waits for the end of that block; a sound card plays as soon as asked. A recording that asks
  # for a small latency keeps the sink at that latency while it lives, and a suspend and resume
  # ends the first block. It records until the server goes away. (PipeWire's sink follows the
  # graph, which runs as fast as its clients ask.)
  if [ "\$server" = pulseaudio ]; then
    parec -d "$ZOQ_PULSE_SINK.monitor" --latency-msec=25 --raw >/dev/null 2>&1 </dev/null &
    timeout 5 pactl suspend-sink "$ZOQ_PULSE_SINK" 1
    timeout 5 pactl suspend-sink "$ZOQ_PULSE_SINK" 0
  fi
}
end() {
  stop TERM
  for part in wireplumber pipewire dbus; do kill_and_wait "$tmp/\$part.pid" TERM; done
}
case "\$1" in
  start) start ;;
  stop) stop TERM ;;
  restart) stop KILL; start ;;
  freeze) kill -STOP "\$(cat "$tmp/pid")" ;;
  thaw) kill -CONT "\$(cat "$tmp/pid")" ;;
  pids)
    if [ "\$server" = pipewire ]; then
      echo "pipewire \$(cat "$tmp/pipewire.pid")"
      echo "pipewire-pulse \$(cat "$tmp/pid")"
    else
      echo "pulseaudio \$(cat "$tmp/pid")"
    fi ;;
  end) end ;;
esac
SCRIPT
chmod +x "$tmp/server.sh"
export ZOQ_PULSE_CTL="$tmp/server.sh"

trap '"$tmp/server.sh" end; rm -rf "$tmp"' EXIT

started=0
for attempt in 1 2 3; do
  if "$tmp/server.sh" start; then
    started=1
    break
  fi
  "$tmp/server.sh" end
  echo "with-pulse.sh: attempt $attempt failed, trying again" >&2
done
[ "$started" = 1 ] || exit 1

set +e
"$@"
status=$?
set -e
exit "$status"
