#!/usr/bin/env bash
# The outcome message as a user meets it: qdbupd.exe runs under wine on a
# virtual X display with no installation in the registry, shows its error box
# (title "Error" in English, "Chyba" in Czech), the test presses OK on it, and
# the program must then end with exit code 4 (NotInstalled).  A copy with
# one byte changed must show its box despite /silent and end with 2.
#
#   messagebox_ok_test.sh WINE_RUN PREFIX QDBUPD_EXE
#
# PREFIX is a wine prefix for this test alone: its server is stopped before
# and after.
#
# QDBUPD_SCREENSHOT_DIR, when set, receives screenshot-not-installed-eng.png
# and screenshot-not-installed-cze.png of the two boxes.  The Czech run uses
# the cs_CZ.UTF-8 locale (wine's ANSI code page 1250) when the machine has it.
# Exit code 77 (skipped) when Xvfb or xdotool is missing.

set -uo pipefail

[ $# -eq 3 ] || { echo "usage: $0 WINE_RUN PREFIX QDBUPD_EXE" >&2; exit 2; }
wine_run="$1"
prefix="$2"
program="$3"
screenshots="${QDBUPD_SCREENSHOT_DIR:-}"

for tool in Xvfb xdotool xwininfo ${screenshots:+import}; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done

# shellcheck source=../../scripts/lib/wine-display.sh
source "$(dirname "$0")/../../scripts/lib/wine-display.sh"
source "$(dirname "$0")/../../scripts/lib/sample-installation.sh"
source "$(dirname "$0")/../../scripts/lib/file-bytes.sh"

work="$(mktemp -d)"
qdbupd_xvfb_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  qdbupd_stop_wine_server "$prefix"
  [ -n "$qdbupd_xvfb_pid" ] && kill "$qdbupd_xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

qdbupd_start_display "$work" || fail "Xvfb did not start"
# The prefix is this test's alone (see wine-display.sh).
qdbupd_stop_wine_server "$prefix"

# No installation.
qdbupd_import_registry "$wine_run" "$prefix" "$program"
qdbupd_prepare_box_prefix "$wine_run" "$prefix" "$program" ||
  fail "cannot set up the wine prefix $prefix"

czech_locale="$(qdbupd_czech_locale)"
[ -n "$czech_locale" ] ||
  echo "note: no cs_CZ.UTF-8 locale; the Czech box uses the default code page"

# press_ok LANG TITLE LOCALE [EXIT_CODE PROGRAM ARGUMENTS...]
press_ok() {
  local language="$1" title="$2" locale="$3" want="${4:-4}" run="${5:-$program}"
  local window code
  shift $(( $# < 5 ? $# : 5 ))
  if [ -n "$locale" ]; then
    LC_ALL="$locale" LANG="$locale" "$wine_run" --prefix "$prefix" \
      "$run" /lang "$language" "$@" &
  else
    "$wine_run" --prefix "$prefix" "$run" /lang "$language" "$@" &
  fi
  program_pid=$!

  window="$(qdbupd_find_window "$title" "$program_pid")"
  [ -n "$window" ] || fail "/lang $language: no window titled \"$title\""
  if [ -n "$screenshots" ] && [ "$run" = "$program" ]; then
    sleep 1  # mapped is not yet painted
    mkdir -p "$screenshots"
    import -window "$window" \
      "$screenshots/screenshot-not-installed-$language.png" ||
      fail "/lang $language: no screenshot"
  fi
  qdbupd_press_ok "$window" "$program_pid"
  code=$?
  [ "$code" -ne 124 ] || fail "/lang $language: still running after OK was pressed"
  program_pid=""
  [ "$code" -eq "$want" ] || fail "/lang $language: exit code $code, want $want"
  echo "ok: $(basename "$run") /lang $language $*: box \"$title\", OK pressed, exit code $want"
}

press_ok eng Error ""
press_ok cze Chyba "$czech_locale"

# A copy with one byte changed does not verify itself: its box shows even
# with /silent, in the user's language (English here) whatever /lang says,
# and it ends with 2 (PackageBroken).
tampered="$work/tampered.exe"
cp "$program" "$tampered"
# One letter of a text that the program reads only after it verified
# itself, so that the copy still starts and reaches its check.
offset=$(grep -obaF Pelnor4ProgramFolder "$tampered" | head -n 1 | cut -d: -f1)
[ -n "$offset" ] && qdbupd_flip_byte "$tampered" "$offset" || fail "no text to change in $program"
press_ok cze Error "" 2 "$tampered" /silent
