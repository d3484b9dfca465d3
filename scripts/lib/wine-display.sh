# Message boxes of qdbupd.exe under wine on a display of their own, for the
# message-box test, the Windows demo and the screenshots.  Sourced; it sets
# nothing until a function is called.
#
# A prefix's desktop shows its windows on the display that its first
# program saw, and the console tests run without one: the boxes use a
# prefix of their own, whose server is stopped before and after.

# qdbupd_start_display WORK: an Xvfb on the first free display number,
# exported as DISPLAY; its process id in qdbupd_xvfb_pid.  1, with Xvfb's
# log on standard error, when it does not start.
qdbupd_start_display() {
  local work="$1"
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
  qdbupd_xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$work/display" ]; then
    cat "$work/xvfb.log" >&2
    return 1
  fi
  DISPLAY=":$(tr -d '\n' <"$work/display")"
  export DISPLAY
}

# qdbupd_stop_wine_server PREFIX: the prefix's server and its programs end.
qdbupd_stop_wine_server() {
  [ -d "$1" ] || return 0
  WINEPREFIX="$1" wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX="$1" wineserver -w >/dev/null 2>&1 || true
}

# qdbupd_prepare_box_prefix WINE_RUN PREFIX PROGRAM: title bars drawn by
# wine itself (there is no window manager) with their caption buttons.
qdbupd_prepare_box_prefix() {
  local wine_run="$1" prefix="$2" program="$3"
  "$wine_run" --prefix "$prefix" --like "$program" \
    reg.exe add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 ||
    return 1
  # The buttons are Marlett glyphs, which this wine finds only in the
  # prefix's own font folder (Debian package fonts-wine has the font).
  local marlett=/usr/share/wine/fonts/marlett.ttf fonts="$prefix/drive_c/windows/Fonts"
  if [ -f "$marlett" ] && [ -d "$fonts" ] && [ ! -f "$fonts/marlett.ttf" ]; then
    cp "$marlett" "$fonts/"
  fi
}

# qdbupd_czech_locale: cs_CZ.UTF-8 (wine's ANSI code page 1250) where the
# machine has it, else nothing.
qdbupd_czech_locale() {
  if locale -a 2>/dev/null | grep -qix 'cs_CZ.utf-\?8'; then
    echo cs_CZ.UTF-8
  fi
}

# qdbupd_find_window TITLE PID: the id of a visible window titled TITLE (a
# pattern), waited for while PID runs, at most 60 s; empty when none came.
# xdotool's own waiting stops at an X error when another window goes away
# while it looks (wine's come and go), so it is asked again instead.
qdbupd_find_window() {
  local window=""
  for _ in $(seq 300); do
    window="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)"
    [ -n "$window" ] && break
    kill -0 "$2" 2>/dev/null || break
    sleep 0.2
  done
  echo "$window"
}

# qdbupd_press_ok WINDOW PID: OK pressed on the box WINDOW of the run PID (a
# child of this shell), which must then end within 60 s.  Returns the run's
# exit code; 124 when it still runs.
qdbupd_press_ok() {
  xdotool windowfocus --sync "$1" key Return
  timeout 60 tail --pid="$2" -f /dev/null || return 124
  wait "$2"
}
