#!/usr/bin/env bash
# scripts/demo --windows: the demo as a user meets it, under wine.
# scripts/make-update wraps qdbupd.exe, the package files and a sample
# database into the offline update archive; the sample installation (with
# the reference setup library, instcore.dll) is written to the wine
# prefix's HKEY_LOCAL_MACHINE.  The archive is started as a double-click
# starts it, without arguments; each run shows qdbupd's box on a virtual X
# display (Xvfb), the box is saved as a screenshot and closed with OK, and
# the exit code is printed.  The first run installs the update, the second
# finds the database already up to date.
#
#   demo-windows.sh                   the demo
#   demo-windows.sh --screenshots DIR the Updated, AlreadyCurrent and
#                                     InstallFailed boxes, English and Czech,
#                                     into DIR/screenshot-OUTCOME-LANG.png
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/lib/deps.sh"
source "$root/scripts/lib/wine-display.sh"
source "$root/scripts/lib/release-tools.sh"
source "$root/scripts/lib/sample-installation.sh"
qdbupd_install_native_deps
qdbupd_install_windows_deps

shots=""
if [ "${1:-}" = --screenshots ]; then
  shots="$(cd "$2" && pwd)"
fi

# QDBUPD_PRESET chooses the build (as for scripts/screenshots).
preset="$(qdbupd_windows_preset)"
build="$root/build/$preset"
cmake --preset "$preset" >/dev/null
# qdbupd.exe needs the build machine's tools (qdbsign, qdbpack) first.
cmake --build --preset "$preset" --target qdbupd instcore update_archive_plugin >/dev/null
qdbupd_build_paths "$build"
program="$qdbupd_build_program"
# The boxes' own prefix (see wine-display.sh), the message-box test's.
prefix="$build/wineprefix-gui"
wine_run="$root/cmake/wine-run"

demo="$build/demo"
windows() { echo "Z:${1//\//\\}"; }

# install: a fresh sample installation, with the reference setup library
# unless told "nolibrary".
install() {
  local library="$qdbupd_build_instcore"
  [ "${1:-}" != nolibrary ] || library=""
  qdbupd_write_installation "$demo/Pelnor 4" "$library" "$qdbupd_build_qdbsign" \
    "$qdbupd_build_signing_key"
}

rm -rf "$demo"
mkdir -p "$demo/database"
# The offline update: the signed program, the editions' package files and
# the database, in one archive.
echo "QDB database 12AB35-01" > "$demo/database/main.qdb"
qdbupd_sign_database "$qdbupd_build_qdbsign" "$qdbupd_build_signing_key" "$demo/database/main.qdb"
key="$qdbupd_build_signing_key"
archive="$demo/qdbupdate-12AB35-01.exe"
echo "\$ scripts/make-update --database database --qdb 12AB35-01 --setup 1110 --key $(basename "$key")"
QDBUPD_QDBPACK="$qdbupd_build_qdbpack" QDBUPD_QDBSIGN="$qdbupd_build_qdbsign" \
  "$root/scripts/make-update" --program "$program" --plugin "$qdbupd_build_plugin" \
  --database "$demo/database" --qdb 12AB35-01 --setup 1110 --key "$key" -o "$archive"
echo
folder="$(windows "$demo")\\Pelnor 4"
qdbupd_write_registry "$demo/registry.reg" "$folder" ed_alpha

work="$(mktemp -d)"
qdbupd_xvfb_pid=""
trap 'qdbupd_stop_wine_server "$prefix"; [ -n "$qdbupd_xvfb_pid" ] && kill $qdbupd_xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
qdbupd_start_display "$work"
qdbupd_stop_wine_server "$prefix"
qdbupd_import_registry "$wine_run" "$prefix" "$program" "$demo/registry.reg"
qdbupd_prepare_box_prefix "$wine_run" "$prefix" "$program"

# show PICTURE LOCALE ARGS...: one run of the archive; its box saved as
# PICTURE, then OK.
show() {
  local picture="$1" locale="$2"
  shift 2
  echo "\$ wine $(basename "$archive") $*"
  LC_ALL="$locale" LANG="$locale" "$wine_run" --prefix "$prefix" "$archive" "$@" &
  local pid=$! window code
  window="$(qdbupd_find_window '(Error|Message|Chyba|Zpráva)' "$pid")"
  sleep 1  # mapped is not yet painted
  import -window "$window" "$picture"
  echo "message box: $(xdotool getwindowname "$window") (screenshot $picture)"
  qdbupd_press_ok "$window" "$pid" && code=0 || code=$?
  echo "exit code: $code"
}

if [ -n "$shots" ]; then
  czech="$(qdbupd_czech_locale)"
  czech="${czech:-C.UTF-8}"
  for lang in eng cze; do
    locale=C.UTF-8
    [ "$lang" = cze ] && locale=$czech
    install
    show "$shots/screenshot-updated-$lang.png" "$locale" /lang $lang
    show "$shots/screenshot-already-current-$lang.png" "$locale" /lang $lang
    install nolibrary
    show "$shots/screenshot-install-failed-$lang.png" "$locale" /lang $lang
  done
  exit 0
fi

install
echo "Sample installation: $demo/Pelnor 4 (in wine's registry)"
echo "installed: $(grep part.qdb "$demo/Pelnor 4/setup/setup.ini" | tr -d '\r'); qdb\\main.qdb: $(head -n 1 "$demo/Pelnor 4/qdb/main.qdb") (signed)"
echo
echo "== The update to QDB 12AB35-01: the setup library installs it"
show "$demo/updated.png" C.UTF-8
echo "installed: $(grep part.qdb "$demo/Pelnor 4/setup/setup.ini" | tr -d '\r'); qdb\\main.qdb: $(head -n 1 "$demo/Pelnor 4/qdb/main.qdb") (signed)"
echo
echo "== The same update again"
show "$demo/already-current.png" C.UTF-8
