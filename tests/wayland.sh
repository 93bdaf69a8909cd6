# Sourced: a private Weston compositor (its X11 backend, drawing in software, with its kiosk
# shell) in a window of the X server on $DISPLAY.
#   start_weston: starts it; sets wayland_env to the environment (NAME=VALUE words) that makes a
#                 program a Wayland client of it, with no X display; false if it did not start.
#   stop_weston:  stops it and removes its folder.
weston_pid=
weston_runtime=
start_weston() {
  weston_runtime=$(mktemp -d)
  chmod 700 "$weston_runtime"
  XDG_RUNTIME_DIR=$weston_runtime weston --backend=x11-backend.so --use-pixman --shell=kiosk-shell.so \
    --socket=wayland-test --idle-time=0 >"$weston_runtime/weston.log" 2>&1 &
  weston_pid=$!
  local _
  for _ in $(seq 200); do
    [ -S "$weston_runtime/wayland-test" ] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -S "$weston_runtime/wayland-test" ]; then
    echo "weston did not start:" >&2
    cat "$weston_runtime/weston.log" >&2
    return 1
  fi
  # SDL's Wayland driver loads the Wayland client libraries and libdecor itself and unloads them
  # at its end, leaving what they kept for the window unfreed and their code unmapped: such leak
  # reports can be neither told apart nor suppressed by library. The same tests check our own
  # code for leaks on X.
  wayland_env=(DISPLAY= XDG_RUNTIME_DIR="$weston_runtime" WAYLAND_DISPLAY=wayland-test SDL_VIDEODRIVER=wayland
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
}
stop_weston() {
  if [ -n "$weston_pid" ]; then
    kill "$weston_pid" 2>/dev/null
    wait "$weston_pid" 2>/dev/null
  fi
  weston_pid=
  [ -n "$weston_runtime" ] && rm -rf "$weston_runtime"
  weston_runtime=
}
