#!/usr/bin/env bash
# The offline update as a user meets it: scripts/make-update wraps the built
# qdbupd.exe into a self-extracting archive, which runs under wine on a
# sample installation with the reference setup library.  Every run has a
# virtual display and a time limit, so a window shown by mistake (by the
# archive, or by the program despite /silent) fails the test instead of
# passing unseen.  Faults are real: a full and a read-only temporary folder
# (tmpfs mounts: the test runs as root), runs killed by their process ids.
#
#   update_archive_test.sh WINE_RUN PREFIX BUILD DLL_PROBE PLANTED_DLL
#
# PREFIX is a wine prefix for this test alone: its server is stopped before
# and after.  BUILD is the Windows build tree: its build-paths.sh names the
# program, the plug-in, the reference setup library, the release tools and
# the key the program was signed with.  Every name the archive's parts
# share comes from tools/update-archive/archive-names.sh, so that a rename
# there is tested here as it stands.
# Exit code 77 (skipped) when a tool is missing.

set -uo pipefail

[ $# -eq 5 ] || {
  echo "usage: $0 WINE_RUN PREFIX BUILD DLL_PROBE PLANTED_DLL" >&2
  exit 2
}
wine_run="$1" prefix="$2" build="$3" probe="$4" planted="$5"
root="$(cd "$(dirname "$0")/../.." && pwd)"

for tool in Xvfb xdotool makensis 7zz osslsigncode openssl; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
# shellcheck source=../../scripts/lib/wine-display.sh
source "$root/scripts/lib/wine-display.sh"
source "$root/scripts/lib/release-tools.sh"
source "$root/scripts/lib/sample-installation.sh"
source "$root/scripts/lib/file-bytes.sh"
qdbupd_build_paths "$build" || exit 1
program="$qdbupd_build_program" plugin="$qdbupd_build_plugin" instcore="$qdbupd_build_instcore"
key="$qdbupd_build_signing_key"
export QDBUPD_QDBPACK="$qdbupd_build_qdbpack" QDBUPD_QDBSIGN="$qdbupd_build_qdbsign"
# The program as it lies in the archive and in the storage folder.
program_file="$qdbupd_archive_program" packed="$qdbupd_archive_packed_folder"

work="$(mktemp -d)"
qdbupd_xvfb_pid=""
mounted=""
cleanup() {
  qdbupd_stop_wine_server "$prefix"
  [ -z "$mounted" ] || umount "$mounted"
  [ -n "$qdbupd_xvfb_pid" ] && kill "$qdbupd_xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
ok() { echo "ok: $*"; }

# Code page 1252 for wine, whatever the machine's locale: the Cyrillic
# temporary folder below must be one that the code page cannot hold.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
qdbupd_start_display "$work" || fail "Xvfb did not start"
qdbupd_stop_wine_server "$prefix"
# tool TOOL.EXE ARGS...: one of wine's own programs in the test's prefix.
tool() { "$wine_run" --prefix "$prefix" --like "$program" "$@" >/dev/null 2>&1; }
qdbupd_prepare_box_prefix "$wine_run" "$prefix" "$program" || fail "cannot set up the wine prefix"
# wine's relay trace of MessageBoxA alone tells a box's text (box_text).
tool reg.exe add 'HKCU\Software\Wine\Debug' /v RelayInclude /d user32.MessageBoxA /f ||
  fail "cannot set up the relay trace"
drive_c="$prefix/drive_c"

# --- making the archive -------------------------------------------------
mkdir -p "$work/db" "$work/out"
echo "QDB database 12AB35-01" >"$work/db/main.qdb"
head -c 200000 /dev/zero | tr '\0' 'q' >"$work/db/signatures.qdb"
# Data that is already compressed: no compressor shrinks it.
head -c 1500000 /dev/urandom >"$work/db/packed.qdb"
# Signed as a release signs them: text in the text form, the rest binary.
sign() { qdbupd_sign_database "$QDBUPD_QDBSIGN" "$key" "$@" || fail "cannot sign $*"; }
sign "$work/db/main.qdb" "$work/db/signatures.qdb" "$work/db/packed.qdb"
make_update() {
  "$root/scripts/make-update" --program "$program" --plugin "$plugin" --database "$work/db" \
    --qdb 12AB35-01 --setup 1110 --refuse 1000 --key "$key" "$@"
}
make_update -o "$work/update.exe" >"$work/make.log" 2>&1 || fail "make-update: $(cat "$work/make.log")"
archive="$work/update.exe"
make_update -o "$work/again.exe" >/dev/null 2>&1 || fail "make-update, second run"
cmp -s "$archive" "$work/again.exe" || fail "two make-update runs on the same inputs differ"
(cd "$work/out" && make_update >/dev/null 2>&1) && [ -f "$work/out/qdbupdate-12AB35-01.exe" ] ||
  fail "make-update without -o does not write qdbupdate-12AB35-01.exe"
ok "make-update: $(cat "$work/make.log"); a second run gives the same bytes"

# What the archive holds, by 7-Zip, and how: the signature text packed
# with zstd below packed\ and stored, the program and the plug-in
# compressed with the archive's LZMA, already compressed data stored.
methods="$(qdbupd_archive_methods "$archive")" || fail "7-Zip cannot list the archive"
for want in "\$_0_/$packed/qdb/signatures.qdb Copy" "\$_0_/qdb/packed.qdb Copy" \
  "\$_0_/$program_file LZMA" "\$PLUGINSDIR/$qdbupd_archive_plugin LZMA"; do
  grep -qxF -- "$want" <<<"$methods" || fail "the archive does not hold $want: $(paste -sd ';' <<<"$methods")"
done
ok "packing: signature text packed with zstd (in $packed), the program and the plug-in compressed with LZMA, already compressed data stored"

# Bad input: a clear message, exit 1, and no file left behind.
cp "$instcore" "$work/unsigned.exe"
"$QDBUPD_QDBSIGN" keygen -o "$work/other-key.pem" >/dev/null &&
  "$QDBUPD_QDBSIGN" sign --binary --replace --key "$work/other-key.pem" "$program" \
    -o "$work/other.exe" >/dev/null || fail "cannot sign a program with another key"
mkdir -p "$work/empty/sub"
# The plug-in with the other machine in its PE header.
cp "$plugin" "$work/other-machine.dll"
other_machine='\x4c\x01'
[ "$(qdbupd_pe_machine "$plugin")" = 014c ] && other_machine='\x64\x86'
printf "$other_machine" | dd of="$work/other-machine.dll" bs=1 conv=notrunc status=none \
  seek=$(($(qdbupd_pe_header_offset "$plugin") + 4))
while IFS='|' read -r what args; do
  rm -rf "$work/bad" && mkdir "$work/bad"
  # shellcheck disable=SC2086
  "$root/scripts/make-update" --program "$program" --plugin "$plugin" --database "$work/db" \
    --qdb 12AB35-01 --setup 1110 $args -o "$work/bad/update.exe" >"$work/bad.log" 2>&1 </dev/null
  code=$?
  [ "$code" -eq 1 ] || fail "make-update with $what: exit $code, want 1: $(cat "$work/bad.log")"
  [ -z "$(ls -A "$work/bad")" ] || fail "make-update with $what left $(ls -A "$work/bad")"
  grep -q '^make-update: ' "$work/bad.log" || fail "make-update with $what says nothing"
  ok "make-update with $what: $(head -n 1 "$work/bad.log")"
done <<EOF
a missing program|--program $work/missing.exe
an unsigned program|--program $work/unsigned.exe
a program signed with another key|--program $work/other.exe --key $key
a missing plug-in|--plugin $work/missing.dll
a plug-in for another machine|--plugin $work/other-machine.dll
a missing database folder|--database $work/missing
a database folder without files|--database $work/empty
an unreadable version|--qdb 12AB35-0x
a certificate that cannot sign (after the archive was written)|--sign-cert $work/db/main.qdb --sign-key $work/db/main.qdb
EOF

# A database file that does not verify with the release key: the setup
# library would refuse the whole update on every machine.  Each case is the
# good database and one more file, extra.qdb.
text="QDB database extra, 12AB35-01"
database_case() {  # database_case NAME: $work/cases/NAME holds the good files
  rm -rf "$work/cases/$1" && mkdir -p "$work/cases/$1" && cp "$work/db/"* "$work/cases/$1/"
  echo "$text" >"$work/cases/$1/extra.qdb"
}
database_case unsigned
database_case other-key
"$QDBUPD_QDBSIGN" sign --text --key "$work/other-key.pem" "$work/cases/other-key/extra.qdb" >/dev/null
database_case changed
sign "$work/cases/changed/extra.qdb"
sed -i 's/extra/extrA/' "$work/cases/changed/extra.qdb"
database_case digest
"$QDBUPD_QDBSIGN" sign --digest "$work/cases/digest/extra.qdb" >/dev/null
database_case uncovered
sign "$work/cases/uncovered/extra.qdb"
# A byte the text digest skips, put in after signing: the file still
# verifies as the program verifies text, and the byte could be anything.
sed -i 's/extra/ex\xe9tra/' "$work/cases/uncovered/extra.qdb"
"$QDBUPD_QDBSIGN" verify --key "$key" "$work/cases/uncovered/extra.qdb" >/dev/null ||
  fail "a text-signed file with a byte the digest skips should verify as text"
while IFS='|' read -r case why; do
  rm -rf "$work/bad" && mkdir "$work/bad"
  make_update --database "$work/cases/$case" -o "$work/bad/update.exe" >"$work/bad.log" 2>&1 </dev/null
  code=$?
  [ "$code" -eq 1 ] || fail "make-update with a database file $case: exit $code, want 1: $(cat "$work/bad.log")"
  [ -z "$(ls -A "$work/bad")" ] || fail "make-update with a database file $case left $(ls -A "$work/bad")"
  grep -qF "extra.qdb: $why" "$work/bad.log" ||
    fail "make-update with a database file $case does not say extra.qdb: $why: $(cat "$work/bad.log")"
  ok "make-update refuses a database file $case: $(grep -F extra.qdb "$work/bad.log" | sed 's/^ *//')"
done <<EOF
unsigned|no signature trailer
other-key|the signature does not verify with the key
changed|the signature does not verify with the key
digest|a digest-only trailer, which --mode signed does not take
uncovered|1 byte lies outside what the text form's digest covers
EOF
make_update --database "$work/cases/digest" --allow-digest -o "$work/bad/digest.exe" \
  >"$work/bad.log" 2>&1 || fail "make-update --allow-digest refuses a matching digest: $(cat "$work/bad.log")"
ok "make-update --allow-digest takes a digest-only file whose digest matches"

# --- the sample installation ----------------------------------------------
windows_path() { echo "Z:${1//\//\\}"; }
install_dir="$drive_c/Pelnor 4"
# install [OEM]: a fresh sample installation under the product's key (or
# the OEM's).
install() {
  qdbupd_write_installation "$install_dir" "$instcore" "$QDBUPD_QDBSIGN" "$key"
  qdbupd_write_registry "$work/install.reg" 'C:\Pelnor 4' ed_beta "${1:-}"
  qdbupd_import_registry "$wine_run" "$prefix" "$program" "$work/install.reg" ||
    fail "cannot import the registry"
  cp "$install_dir/setup/setup.ini" "$work/setup.ini.before"
}
updated() {
  grep -q '^part.qdb=qdb-12AB3501' "$install_dir/setup/setup.ini" &&
    cmp -s "$work/db/main.qdb" "$install_dir/qdb/main.qdb" &&
    cmp -s "$work/db/signatures.qdb" "$install_dir/qdb/signatures.qdb" &&
    cmp -s "$work/db/packed.qdb" "$install_dir/qdb/packed.qdb"
}
unchanged() {
  cmp -s "$work/setup.ini.before" "$install_dir/setup/setup.ini" &&
    grep -q '12AB34-01' "$install_dir/qdb/main.qdb" &&
    [ ! -e "$install_dir/qdb/signatures.qdb" ]
}
# use_temp WINDOWS_FOLDER: the user's temporary folder from now on.
temp_dir=""
use_temp() {
  temp_dir="$drive_c/${1#C:\\}"
  temp_dir="${temp_dir//\\//}"
  # The prefix is this test's: what an earlier, killed run left goes.
  rm -rf "$temp_dir" "$drive_c/windows/temp/"*
  mkdir -p "$temp_dir"
  tool reg.exe add 'HKCU\Environment' /v TEMP /d "$1" /f &&
    tool reg.exe add 'HKCU\Environment' /v TMP /d "$1" /f || fail "cannot set TEMP to $1"
}
# Nothing of a run is left in the temporary folders, but what belongs to
# the live runs named in $live.
live=""
left_over() {
  find "$temp_dir" "$drive_c/windows/temp" -mindepth 1 -maxdepth 1 2>/dev/null |
    grep -vxF -e "${live:-/}" | head -n 3
}

# run WANT ARCHIVE ARGS...: one silent-or-not run that must end by itself
# within the time limit with exit code WANT.
run() {
  local want="$1" run_archive="$2" code left
  shift 2
  timeout 120 "$wine_run" --prefix "$prefix" "$run_archive" "$@" >/dev/null 2>&1
  code=$?
  [ "$code" -ne 124 ] || fail "$(basename "$run_archive") $*: still running after 120 s (a window shown?)"
  [ "$code" -eq "$want" ] || fail "$(basename "$run_archive") $*: exit $code, want $want"
  left="$(left_over)"
  [ -z "$left" ] || fail "$(basename "$run_archive") $*: left $left"
}

use_temp 'C:\users\Public\Temp'
install
run 0 "$archive" /silent
updated || fail "the update did not install: $(cat "$install_dir/setup/setup.ini")"
run 1 "$archive" /silent
ok "the archive updates (exit 0), then says already current (exit 1); nothing shown, nothing left in TEMP"

# box_text: the text of the last box_run's box, as the program handed it
# to MessageBoxA (wine's trace writes bytes beyond ASCII as \xNN).
box_text() {
  sed -n 's/.*Call user32\.MessageBoxA([0-9a-fA-F]*,[0-9a-fA-F]* "\(.*\)",[0-9a-fA-F]* ".*/\1/p' \
    "$work/box.err" | head -n 1
}
broken_text="Extracting from the file archive failed. It's probably broken, download again, please."
# The same in Czech, as a pattern: letters beyond the code page read as \xNN
# or '?', so the words around them tell the language.
broken_czech='Souborov* je pravd*znovu, pros*'

# box_run WANT TITLE ARCHIVE ARGS...: a run by hand whose box, titled
# TITLE, comes up; OK is pressed, and the run ends with WANT.
box_run() {
  local want="$1" title="$2" run_archive="$3" window pid code
  shift 3
  WINEDEBUG=+relay "$wine_run" --prefix "$prefix" "$run_archive" "$@" >/dev/null 2>"$work/box.err" &
  pid=$!
  window="$(qdbupd_find_window "$title" "$pid")"
  if [ -z "$window" ]; then
    kill "$pid" 2>/dev/null
    fail "$(basename "$run_archive") $*: no box titled \"$title\""
  fi
  qdbupd_press_ok "$window" "$pid"
  code=$?
  [ "$code" -ne 124 ] || fail "$(basename "$run_archive") $*: still running after OK"
  [ "$code" -eq "$want" ] || fail "$(basename "$run_archive") $*: exit $code, want $want"
}

# /lang cze reaches the program: its box comes up titled in Czech.
box_run 1 'Zpr.*va' "$archive" /lang cze
ok "/lang cze: the program's box \"Zpráva\", OK pressed, exit 1"

install xyz
run 4 "$archive" /silent
unchanged || fail "an OEM installation changed without /oem"
run 0 "$archive" /silent /oem xyz
updated || fail "/oem xyz: the update did not install"
ok "/oem xyz reaches the program: an OEM installation is not found without it (4) and updates with it (0)"

# TEMP in a path with spaces, in a script the code page cannot hold, and
# too long for the program's paths below it (with the plug-in still below
# it, and not even that): the update installs, through %WINDIR%\Temp where
# the program's paths would not fit.
long_temp() {  # long_temp LENGTH: a folder below C:\ whose path has LENGTH characters
  local path='C:\temp'
  while [ ${#path} -lt "$1" ]; do path="$path\abcdefghijklmnopqrstuvwxyz"; done
  echo "${path:0:$1}"
}
for temp in 'C:\temp with spaces\user one' 'C:\users\Юзер\Temp' "$(long_temp 225)" \
            "$(long_temp 245)"; do
  use_temp "$temp"
  install
  run 0 "$archive" /silent
  updated || fail "TEMP $temp: the update did not install"
  ok "TEMP ${temp:0:40}... (${#temp} characters): updated, the folder removed"
done
use_temp 'C:\users\Public\Temp'

# A damaged or truncated archive runs nothing and changes nothing.
size=$(stat -c %s "$archive")
cp "$archive" "$work/damaged.exe"
qdbupd_flip_byte "$work/damaged.exe" $((size / 2))
head -c $((size * 2 / 3)) "$archive" >"$work/truncated.exe"
install
for args in "damaged.exe /silent" "damaged.exe /silent /NCRC" "damaged.exe /NCRC" "truncated.exe /silent"; do
  set -- $args
  run 2 "$work/$1" "${@:2}"
  unchanged || fail "$args changed the installation"
done
ok "a damaged archive (also with /NCRC, also without /silent) and a truncated one exit 2, show nothing and change nothing"

# rebuild PAYLOAD OUT [VERSION]: an archive of the files of PAYLOAD, as
# make-update would make it of them, its version information naming
# VERSION (default: 12AB35-01, what the packages offer).
rebuild() {
  rm -rf "$work/repacked" && cp -R "$1" "$work/repacked"
  rm -rf "$work/lzma"
  qdbupd_pack_payload "$work/repacked" "$work/lzma" || fail "cannot pack $1"
  store "$work/repacked" "$2" "${3:-}" "$work/lzma"
}
# store PAYLOAD OUT [VERSION [LZMA]]: the same, of PAYLOAD as it is: what
# lies in its packed folder is packed, the rest stored; the files of LZMA
# compressed with LZMA.
store() {
  local version="${3:-12AB35-01}"
  qdbupd_pack_archive "$1" "${4:-}" "$program" "$plugin" "$version" \
    "$(qdbupd_qdb_version "$QDBUPD_QDBPACK" "$version" 3)" "$2" 2>"$work/makensis.log" ||
    fail "cannot build $(basename "$2"): $(cat "$work/makensis.log")"
}
mkdir "$work/unpacked"
payload="$(qdbupd_unpack_archive "$archive" "$work/unpacked" 2>"$work/unpack.err")" ||
  fail "$(cat "$work/unpack.err")"
cmp -s "$payload/$program_file" "$program" &&
  cmp -s "$payload/qdb/signatures.qdb" "$work/db/signatures.qdb" ||
  fail "the archive's packed files decode to other bytes"

# --- when the archive cannot run the program -----------------------------------
# Started by hand, it shows the program's message for a broken archive, in
# the program's language; with /silent nothing.  Exit code 2 either way,
# and nothing changes.
cp -R "$payload" "$work/without"
rm "$work/without/$program_file"
rebuild "$work/without" "$work/without.exe"
install
box_run 2 Error "$work/without.exe"
[ "$(box_text)" = "$broken_text" ] || fail "an archive without its program says: $(box_text)"
box_run 2 Chyba "$work/without.exe" /lang cze
[[ "$(box_text)" == $broken_czech ]] || fail "with /lang cze it says: $(box_text)"
run 2 "$work/without.exe" /silent
unchanged || fail "an archive without its program changed the installation"
ok "an archive without its program: box \"Error\" with outcome 2's text (\"Chyba\", in Czech, with /lang cze), none with /silent, exit 2"
# A database file changed after signing (an archive that make-update would
# refuse, made without it): the setup library verifies before it replaces
# anything, the program reports outcome 6 with the library's values, and
# nothing changes.
cp -R "$payload" "$work/damaged-db"
sed -i 's/database/dAtabase/' "$work/damaged-db/qdb/main.qdb"
rebuild "$work/damaged-db" "$work/damaged-db.exe"
install
box_run 6 Error "$work/damaged-db.exe"
refused_text="Can't install QDB update. Please, report following errorcodes:\nVer:4.8.1110\nSI: 0x00000001\nST: 0x2000000B\nLE: 0x00000000."
[ "$(box_text)" = "$refused_text" ] || fail "an archive with a damaged database file says: $(box_text)"
unchanged || fail "an archive with a damaged database file changed the installation"
[ "$(ls -A "$install_dir/qdb")" = main.qdb ] || fail "a refused update left $(ls -A "$install_dir/qdb")"
ok "a database file changed after signing: box \"Error\" with outcome 6's text ($(box_text | sed 's/\\n/ /g')), exit 6, nothing changed"
# A packed file that does not decode (NSIS's own check passes: the archive
# was made so), the program stored beside it: exit 2, the box, nothing
# changed, nothing left in TEMP (run checks that).
cp -R "$payload" "$work/undecodable"
mkdir -p "$work/undecodable/$packed/qdb"
head -c 5000 "$work/db/packed.qdb" >"$work/undecodable/$packed/qdb/extra.qdb"
store "$work/undecodable" "$work/undecodable.exe"
box_run 2 Error "$work/undecodable.exe"
[ "$(box_text)" = "$broken_text" ] || fail "an archive whose packed file does not decode says: $(box_text)"
run 2 "$work/undecodable.exe" /silent
unchanged || fail "an archive whose packed file does not decode changed the installation"
ok "a packed file that does not decode: box \"Error\" with outcome 2's text, none with /silent, exit 2, nothing left"

# mount_temp OPTIONS: TEMP is a new tmpfs mounted with OPTIONS.
mount_temp() {
  use_temp 'C:\small temp'
  mount -t tmpfs -o "$1" tmpfs "$temp_dir" || fail "cannot mount a tmpfs on $temp_dir"
  mounted="$temp_dir"
}
unmount_temp() { umount "$mounted" && mounted="" || fail "cannot unmount $mounted"; }
# No room: the plug-in fits, the payload does not.
mount_temp "size=$(( $(stat -c %s "$plugin") / 1024 + 512 ))k"
box_run 2 Error "$archive"
[ "$(box_text)" = "$broken_text" ] || fail "an archive without room says: $(box_text)"
box_run 2 Chyba "$archive" /lang cze
[[ "$(box_text)" == $broken_czech ]] ||
  fail "an archive without room, with /lang cze, says: $(box_text)"
run 2 "$archive" /silent
unchanged || fail "an archive without room changed the installation"
unmount_temp
ok "no room in TEMP: box \"Error\" with outcome 2's text (\"Chyba\", in Czech, with /lang cze), none with /silent, exit 2, nothing changed"
# No room to decode: what NSIS unpacks fits (the plug-in and the payload as
# stored, less than the archive), 4 MB of signature text decoded from its
# few bytes of zstd data does not.  The program is stored, so that only
# the decoding can fail.
cp -R "$payload" "$work/roomy"
mkdir -p "$work/roomy/$packed/qdb"
head -c 4000000 /dev/zero >"$work/daily.qdb" && sign "$work/daily.qdb" &&
  zstd -q -c "$work/daily.qdb" >"$work/roomy/$packed/qdb/daily.qdb" ||
  fail "zstd cannot pack the test's file"
store "$work/roomy" "$work/roomy.exe"
mount_temp "size=$(( $(stat -c %s "$work/roomy.exe") / 1024 + 1024 ))k"
run 2 "$work/roomy.exe" /silent
unchanged || fail "an archive without room to decode changed the installation"
unmount_temp
# With room, the same archive installs its decoded file.
run 0 "$work/roomy.exe" /silent
cmp -s "$work/daily.qdb" "$install_dir/qdb/daily.qdb" ||
  fail "with room, the archive did not install what it decodes"
install
ok "no room in TEMP to decode the packed files: exit 2, nothing changed, nothing left; with room it installs"
# A read-only TEMP: the system's temporary folder serves instead.
mount_temp size=1m,ro
run 0 "$archive" /silent
updated || fail "read-only TEMP: the update did not install"
unmount_temp
use_temp 'C:\users\Public\Temp'
ok "read-only TEMP: updated through %WINDIR%\\Temp, nothing left"
# No room in the installation's database folder for the staged copy: the
# setup library fails (exit 6) and changes nothing; with room again, the
# next run updates.
install
mount -t tmpfs -o size=1m tmpfs "$install_dir/qdb" || fail "cannot mount a tmpfs on the database folder"
mounted="$install_dir/qdb"
echo "QDB database 12AB34-01" >"$install_dir/qdb/main.qdb"  # the mount hides the folder's own
run 6 "$archive" /silent
unchanged || fail "an installation without room changed"
[ "$(ls -A "$install_dir/qdb")" = main.qdb ] || fail "a failed update left $(ls -A "$install_dir/qdb")"
unmount_temp
run 0 "$archive" /silent
updated || fail "with room again, the update did not install"
ok "no room for the staged copy: exit 6, installation unchanged, nothing staged left; with room, updated"

# --- a killed run ------------------------------------------------------------
# A run by hand waits at its box ("already up to date") with its folder
# unpacked.  A second run beside it leaves that folder alone; killed, the
# first leaves its folder and NSIS's plug-in folder, and the next run
# removes both.
install
run 0 "$archive" /silent
"$wine_run" --prefix "$prefix" "$archive" >/dev/null 2>&1 &
first=$!
window="$(qdbupd_find_window Message "$first")"
[ -n "$window" ] || { kill "$first"; fail "a run by hand shows no box"; }
live="$(find "$temp_dir" -mindepth 1 -maxdepth 1 | sort)"
[ -f "$(find "$temp_dir" -maxdepth 2 -name "$program_file" | head -n 1)" ] ||
  fail "no storage folder while the program runs: $live"
# Past the age that spares a plug-in folder just made, only the live run's
# loaded plug-in keeps its folder from the second run's sweep.
sleep 11
run 1 "$archive" /silent
[ "$(find "$temp_dir" -mindepth 1 -maxdepth 1 | sort)" = "$live" ] ||
  fail "a second run touched the live run's files: $live"
# The archive by its path, the program by its storage folder's name.
archive_pids="$(pgrep -f "$archive" | paste -sd ' ')"
program_pids="$(pgrep -f "${qdbupd_archive_storage_prefix//./\\.}[0-9A-F]{8}.${program_file//./\\.}" |
                paste -sd ' ')"
[ -n "$archive_pids" ] && [ -n "$program_pids" ] ||
  fail "cannot find the processes of the run to kill: archive '$archive_pids', program '$program_pids'"
# shellcheck disable=SC2086
kill -9 $archive_pids $program_pids
wait "$first"
live=""
killed_left="$(left_over | xargs -n1 basename | sort | paste -sd ' ')"
[[ "$killed_left" =~ ^ns[a-z][0-9a-f]{1,4}\.tmp\ ${qdbupd_archive_storage_prefix}[0-9A-F]{8}$ ]] ||
  fail "a killed run should leave its folder and its plug-in folder, not: $killed_left"
[ -f "$(find "$temp_dir" -maxdepth 2 -name "$qdbupd_archive_plugin" | head -n 1)" ] ||
  fail "the killed run's plug-in folder holds no plug-in"
# A plug-in folder younger than 10 s may be a live run's that is about to
# load its plug-in.
sleep 11
run 1 "$archive" /silent
ok "a killed run left $killed_left; the next run removed both, and a run beside a live one left that alone"

# --- DLLs planted beside the archive ---------------------------------------
# The archive runs elevated from a download folder where anyone may drop a
# DLL.  Beside it lie DLLs named as those installers are known to load,
# each leaving a marker when it is loaded, and wine prefers them to its
# own.  What wine's loader takes from a program's folder whatever the
# program does (its own DLLs import some of these names, and it resolves
# some delayed imports without the program's search restriction) shows in
# a probe with the stub's imports that restricts its search to the system
# folder first; the archive may load nothing else.  All names at once for
# the update, then each name alone for the message box (one planted DLL can
# hide where another would come from).
downloads="$drive_c/users/Public/Downloads"
markers="$work/markers"
# plant NAME...: only these DLLs lie beside the archive and the probe.
plant() {
  rm -rf "$downloads" "$markers"
  mkdir -p "$downloads" "$markers"
  cp "$archive" "$downloads/update.exe"
  cp "$work/without.exe" "$downloads/without.exe"
  cp "$probe" "$downloads/dll_probe.exe"
  local name
  for name in "$@"; do cp "$planted" "$downloads/$name.dll"; done
  export QDBUPD_PLANTED_MARKERS WINEDLLOVERRIDES
  QDBUPD_PLANTED_MARKERS="$(windows_path "$markers")"
  WINEDLLOVERRIDES="$(echo "$@" | tr ' ' ',')=n,b"
}
# loaded: the names loaded since the last call.
loaded() { ls "$markers" | sed 's/\.dll$//I' | sort | paste -sd ' '; rm -f "$markers"/*; }
# outside SET OTHER: the names of SET that are not in OTHER.
outside() {
  comm -23 <(tr ' ' '\n' <<<"$1" | sort) <(tr ' ' '\n' <<<"$2" | sort) | paste -sd ' '
}
# archive_loads_no_more WHAT LOADED FORCED
archive_loads_no_more() {
  [ -z "$(outside "$2" "$3")" ] ||
    fail "$1: the archive loaded planted $(outside "$2" "$3") (it loaded: $2; a hardened probe: $3)"
}
# version.dll goes alone, at the end.
names=(uxtheme dwmapi userenv cryptbase comctl32 setupapi apphelp propsys oleacc clbcatq
       profapi wtsapi32 msimg32 riched20 shfolder secur32 ntmarta winmm msctf dbghelp mpr
       netapi32 sspicli wininet)
plant "${names[@]}"
"$wine_run" --prefix "$prefix" "$downloads/dll_probe.exe" "${names[@]}" >/dev/null 2>&1
unhardened="$(loaded)"
[ "$(wc -w <<<"$unhardened")" -ge $((${#names[@]} - 1)) ] ||
  fail "a probe without hardening loads only $unhardened of the planted DLLs: the test is broken"
"$wine_run" --prefix "$prefix" "$downloads/dll_probe.exe" --hardened "${names[@]}" >/dev/null 2>&1
forced="$(loaded)"
# The comparison below means something only where hardening keeps DLLs out.
[ -n "$(outside "$unhardened" "$forced")" ] ||
  fail "a hardened probe loads all a plain one does ($forced): the test is broken"
install
run 0 "$downloads/update.exe" /silent
updated || fail "with the DLLs planted, the update did not install"
archive_loaded="$(loaded)"
archive_loads_no_more "the update" "$archive_loaded" "$forced"
ok "planted ${#names[@]} DLLs: a plain probe loads $(wc -w <<<"$unhardened"), a hardened one ${forced:-none}, the update ${archive_loaded:-none}"
wine_loaded=""
for name in "${names[@]}"; do
  plant "$name"
  box_run 0 dll_probe "$downloads/dll_probe.exe" --hardened --box "$name"
  forced="$(loaded)"
  box_run 2 Error "$downloads/without.exe"
  archive_loaded="$(loaded)"
  archive_loads_no_more "its box" "$archive_loaded" "$forced"
  wine_loaded="$wine_loaded${archive_loaded:+ $archive_loaded}"
done
# version.dll without its functions ends a program once wine's user32 calls
# it: only whether it is loaded counts here.
plant version
timeout 60 "$wine_run" --prefix "$prefix" "$downloads/dll_probe.exe" --hardened version >/dev/null 2>&1
forced="$(loaded)"
timeout 120 "$wine_run" --prefix "$prefix" "$downloads/update.exe" /silent >/dev/null 2>&1
archive_loaded="$(loaded)"
archive_loads_no_more "version.dll" "$archive_loaded" "$forced"
wine_loaded="$wine_loaded $archive_loaded"
unset QDBUPD_PLANTED_MARKERS WINEDLLOVERRIDES
ok "each name alone: the archive loads none but what wine loads for a hardened probe too:${wine_loaded:- none}"

# --- the check before publishing -------------------------------------------
"$root/scripts/check-update" "$archive" --key "$key" >"$work/check.log" 2>&1 ||
  fail "check-update refuses a good archive: $(cat "$work/check.log")"
grep -q '^version information: .*ProductVersion=12AB35-01' "$work/check.log" ||
  fail "check-update does not show the archive's version: $(cat "$work/check.log")"
grep -q '^ok: qdb/signatures.qdb: text-signed, signed length 200000: verifies$' "$work/check.log" &&
  grep -q '^ok: qdb/packed.qdb: binary-signed, signed length 1500000: verifies$' "$work/check.log" ||
  fail "check-update does not verify each database file: $(cat "$work/check.log")"
ok "check-update accepts the archive: $(grep '^version information' "$work/check.log")"
# With another key, every file of the archive fails, each on a line of its
# own.
"$root/scripts/check-update" "$archive" --key "$work/other-key.pem" >"$work/check.log" 2>&1
code=$?
[ "$code" -eq 1 ] && [ "$(grep -c '^FAIL: qdb/.*: the signature does not verify with the key$' \
                         "$work/check.log")" -eq 3 ] ||
  fail "check-update with another key: exit $code, $(cat "$work/check.log")"
ok "check-update with another key: $(grep -c '^FAIL' "$work/check.log") files fail, the three database files each on its line"
# The archive installed on a sample installation of each edition.
"$root/scripts/check-update" "$archive" --key "$key" --install-test >"$work/check.log" 2>&1 ||
  fail "check-update --install-test refuses a good archive: $(cat "$work/check.log")"
[ "$(grep -c '^ok: install test .*(exit 0), then already up to date (exit 1)$' "$work/check.log")" \
  -eq 4 ] || fail "check-update --install-test: $(cat "$work/check.log")"
ok "check-update --install-test: $(grep -c '^ok: install test' "$work/check.log") editions installed, then already up to date"
make_update --refuse 1110 -o "$work/refusing.exe" >/dev/null 2>&1 ||
  fail "make-update of an archive that refuses its own setup build"
"$root/scripts/check-update" "$work/refusing.exe" --key "$key" --install-test >"$work/check.log" 2>&1
code=$?
[ "$code" -eq 1 ] && [ "$(grep -c '^FAIL: install test .*exit 9, want 0' "$work/check.log")" -eq 4 ] ||
  fail "check-update --install-test on an archive that refuses its setup build: exit $code, $(cat "$work/check.log")"
ok "check-update --install-test on an archive that refuses its own setup build: $(grep -m1 '^FAIL: install test' "$work/check.log")"
# The archive's manifest, as Windows reads it before it starts the archive.
manifest="$(qdbupd_pe_manifest "$archive")"
for element in 'requestedExecutionLevel level="requireAdministrator"' \
               'supportedOS Id="{e2011457-1546-43c5-a5fe-008deee3d3f0}"' \
               'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' \
               'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
               '>true</dpiAware>'; do
  grep -qF -- "$element" <<<"$manifest" || fail "the archive's manifest lacks $element"
done
ok "the archive's manifest: administrator, Vista to Windows 11, Common Controls 6, DPI aware"

"$root/scripts/make-update" --program "$work/other.exe" --plugin "$plugin" --database "$work/db" \
  --qdb 12AB35-01 --setup 1110 -o "$work/other-update.exe" >/dev/null 2>&1 ||
  fail "make-update without --key"
cp -R "$payload" "$work/altered"
qdbupd_flip_byte "$work/altered/prod-ed_beta.qdu" 40
rebuild "$work/altered" "$work/altered.exe"
rebuild "$payload" "$work/misnamed.exe" 12AB36-01
for bad in "other-update.exe|$program_file" "altered.exe|prod-ed_beta.qdu" \
           "misnamed.exe|version information"; do
  "$root/scripts/check-update" "$work/${bad%|*}" --key "$key" >"$work/check.log" 2>&1
  code=$?
  [ "$code" -eq 1 ] && grep -qF "FAIL: ${bad#*|}" "$work/check.log" ||
    fail "check-update on ${bad%|*}: exit $code, $(cat "$work/check.log")"
  ok "check-update refuses ${bad%|*}: $(grep -m1 '^FAIL' "$work/check.log")"
done

# --- Authenticode on the archive --------------------------------------------
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=qdbupd test CA" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign \
  -keyout "$work/ca-key.pem" -out "$work/ca.pem" >/dev/null 2>&1 &&
  openssl req -newkey rsa:2048 -nodes -subj "/CN=qdbupd test release" \
    -keyout "$work/sign-key.pem" -out "$work/sign.csr" >/dev/null 2>&1 &&
  printf 'extendedKeyUsage=codeSigning\nkeyUsage=critical,digitalSignature\n' >"$work/sign.ext" &&
  openssl x509 -req -in "$work/sign.csr" -CA "$work/ca.pem" -CAkey "$work/ca-key.pem" \
    -CAcreateserial -days 2 -extfile "$work/sign.ext" -out "$work/sign.pem" >/dev/null 2>&1 ||
  fail "openssl cannot make the test certificates"
for signed in signed.exe signed-again.exe; do
  SOURCE_DATE_EPOCH=1797000000 make_update --sign-cert "$work/sign.pem" \
    --sign-key "$work/sign-key.pem" -o "$work/$signed" >"$work/make.log" 2>&1 ||
    fail "make-update --sign-cert: $(cat "$work/make.log")"
done
cmp -s "$work/signed.exe" "$work/signed-again.exe" ||
  fail "two signed make-update runs with one SOURCE_DATE_EPOCH differ"
osslsigncode verify -CAfile "$work/ca.pem" -in "$work/signed.exe" >"$work/verify.log" 2>&1 ||
  fail "osslsigncode verify: $(cat "$work/verify.log")"
install
run 0 "$work/signed.exe" /silent
updated || fail "the signed archive did not install the update"
ok "the Authenticode-signed archive verifies against the test CA, passes its own check and updates; signed again at the same time it is the same"
