# What make-update, check-update, the benchmarks and the archive test share:
# the archive's names, a build's paths and release tools, the editions and
# the packing of the archive.  Sourced after deps.sh.  The tools answer in
# fields (qdbpack show --format tsv, qdbsign verify --format tsv); nothing
# here reads their sentences for people.

qdbupd_lib="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$qdbupd_lib/pe-header.sh"
source "$qdbupd_lib/pe-resources.sh"
source "$qdbupd_lib/machines.sh"
# The names and numbers the archive's parts share (qdbupd_archive_...).
source "$qdbupd_lib/../../tools/update-archive/archive-names.sh"

# qdbupd_build_paths BUILD: the paths of the build tree BUILD (build/PRESET)
# as build-paths.sh gives them (qdbupd_build_program, _plugin, _instcore,
# _qdbpack, _qdbsign, _signing_key); status 1, said on standard error, when
# BUILD is not configured.
qdbupd_build_paths() {
  [ -f "$1/build-paths.sh" ] ||
    { echo "no build in $1 (configure it: cmake --preset $(basename "$1"))" >&2; return 1; }
  source "$1/build-paths.sh"
}

# qdbupd_release_tool NAME: the path of qdbpack or qdbsign: the Windows
# builds' host tools, else the native build's, built there when missing.
qdbupd_release_tool() {
  local name=$1 root build tool
  root="$(cd "$qdbupd_lib/../.." && pwd)"
  for build in "$root/build/windows" "$root/build/windows64" "$root/build/native"; do
    tool="$(qdbupd_build_path "$build" "$name" 2>/dev/null)" && [ -x "$tool" ] &&
      { echo "$tool"; return; }
  done
  qdbupd_install_native_deps >&2
  (cd "$root" && cmake --preset native >/dev/null &&
     cmake --build --preset native --target "$name" >&2) || return 1
  qdbupd_build_path "$root/build/native" "$name"
}

# qdbupd_build_path BUILD WHAT: one path of the build tree BUILD (WHAT
# program, plugin, instcore, qdbpack, qdbsign or signing_key); status 1
# when BUILD is not configured.
qdbupd_build_path() {
  (qdbupd_build_paths "$1" && local variable="qdbupd_build_$2" && echo "${!variable}")
}

# qdbupd_editions QDBPACK: each edition an update carries a package file
# for, one a line: its product code, a tab, its package file.
qdbupd_editions() { "$1" editions; }

# qdbupd_qdb_version QDBPACK VERSION FIELD: a QDB version (decimal,
# 0x-hexadecimal or as shown) as shown (FIELD 1: 12AB35-01), as a number
# (2: 0x12AB3501) or as the four numbers of a Windows version (3:
# 18.171.53.1); status 1 for no version.
qdbupd_qdb_version() {
  local fields
  fields="$("$1" version "$2" 2>/dev/null)" || return 1
  cut -f "$3" <<<"$fields"
}

# qdbupd_verify_program QDBSIGN PROGRAM [KEY]: qdbsign's record for the
# program's trailer, which must be the binary form and verify with KEY (or
# the key built into qdbsign): FILE, KIND, SIGNED_LENGTH, STATUS, REASON,
# tab-separated; nothing when qdbsign cannot run.
qdbupd_verify_program() {
  local qdbsign="$1" program="$2" key="${3:-}"
  "$qdbsign" verify --mode binary --format tsv ${key:+--key "$key"} "$program" 2>/dev/null || true
}

# qdbupd_verify_database QDBSIGN DIR ALLOW_DIGEST [KEY]: a record for each
# file below DIR (its path relative to DIR), verified as a release demands:
# a binary or text signature with KEY (or the key built into qdbsign), a
# text-signed file with no byte its digest skips, and a digest-only trailer
# only when ALLOW_DIGEST is 1.  qdbsign's own complaints (a key it cannot
# read) come as lines of fewer fields.
qdbupd_verify_database() {
  local qdbsign="$1" dir="$2" mode=signed key="${4:-}" files
  [ "$3" != 1 ] || mode=any
  # Named ./PATH, so that no name is taken for an option.
  mapfile -d '' -t files < <(cd "$dir" && find . -type f -print0 | sort -z)
  [ ${#files[@]} -gt 0 ] || return 0
  (cd "$dir" && "$qdbsign" verify --mode "$mode" --whole-text --format tsv ${key:+--key "$key"} \
     "${files[@]}" 2>&1 | awk -F '\t' -v OFS='\t' '{ sub(/^\.\//, "", $1); print }') || true
}

# qdbupd_pack_payload PAYLOAD: in place, each file of the folder PAYLOAD
# that zstd makes worthwhile smaller (by a sixteenth at least, tried at its
# quick level 3) is replaced by its zstd data at level 16 below
# PAYLOAD/$qdbupd_archive_packed_folder, with the same path; the others
# stay as they are.  Level 16 packs signature text as small as 19 does in a
# third of the time; the quick trial spares already compressed data the
# strong level's full time.  zstd's output is the same for any number of
# threads.
qdbupd_pack_payload() {
  local payload="$1" packed="$1/$qdbupd_archive_packed_folder" list file size trial status=0
  list="$(mktemp)" || return 1
  (cd "$payload" && find . -path "./$qdbupd_archive_packed_folder" -prune -o -type f -printf '%P\0') \
    >"$list" || status=1
  while [ $status -eq 0 ] && IFS= read -r -d '' file; do
    size=$(stat -c %s -- "$payload/$file") && trial=$(zstd -q -3 -c -- "$payload/$file" | wc -c) ||
      { status=1; break; }
    [ $((trial * 16)) -le $((size * 15)) ] || continue
    mkdir -p -- "$packed/$(dirname -- "$file")" &&
      zstd -q -16 -T0 -o "$packed/$file" -- "$payload/$file" && rm -- "$payload/$file" || status=1
  done <"$list"
  rm -f "$list"
  return $status
}

# qdbupd_unpack_archive ARCHIVE DIR: the files of an archive that
# make-update made, as the archive unpacks them: 7-Zip (which reads NSIS
# archives) unpacks ARCHIVE into DIR, zstd decodes each packed file into
# its place, and the folder that holds the payload is printed; DIR/decoded
# lists the files that were packed, one a line.  Status 1, with the reason
# on standard error, when 7-Zip cannot unpack it, it is no such archive or
# a file does not decode.
qdbupd_unpack_archive() {
  local archive="$1" dir="$2" roots payload file
  7zz x -y -bd "-o$dir" -- "$archive" >"$dir.7z.log" 2>&1 || {
    echo "7-Zip cannot unpack $archive: $(grep -m1 -i error "$dir.7z.log")" >&2
    rm -f "$dir.7z.log"
    return 1
  }
  rm -f "$dir.7z.log"
  # NSIS names the files by the folder variable they unpack into; the
  # plug-in the archive itself uses sits in $PLUGINSDIR.
  mapfile -t roots < <(find "$dir" -mindepth 1 -maxdepth 1 -type d ! -name '$PLUGINSDIR')
  [ ${#roots[@]} -eq 1 ] || { echo "$archive is not an update made by make-update" >&2; return 1; }
  payload="${roots[0]}"
  : >"$dir/decoded"
  if [ -d "$payload/$qdbupd_archive_packed_folder" ]; then
    (cd "$payload/$qdbupd_archive_packed_folder" && find . -type f -printf '%P\n') >"$dir/decoded"
    while IFS= read -r file; do
      mkdir -p -- "$payload/$(dirname -- "$file")" &&
        zstd -q -d -o "$payload/$file" -- "$payload/$qdbupd_archive_packed_folder/$file" ||
        { echo "$file, packed in $archive, does not decode" >&2; return 1; }
    done <"$dir/decoded"
    rm -rf -- "${payload:?}/$qdbupd_archive_packed_folder"
  fi
  echo "$payload"
}

# qdbupd_pack_archive PAYLOAD PROGRAM PLUGIN VERSION OUT: makensis stores
# the folder PAYLOAD (packed by qdbupd_pack_payload) into the archive OUT
# with the plug-in PLUGIN, for the machine of the Windows program PROGRAM
# and with the texts of its version information, naming the QDB version
# VERSION as shown (12AB35-01) and as four numbers (NUMBERS: 18.171.53.1).
# makensis's messages go to standard error; the status is makensis's (1 for
# a PROGRAM that is no Windows program).
qdbupd_pack_archive() {
  local payload="$1" program="$2" plugin="$3" version="$4" numbers="$5" out="$6"
  local target plugins info longest status
  target="$(qdbupd_machine machine "$(qdbupd_pe_machine "$program")" nsis_target)" || return 1
  plugins="$(mktemp -d)"
  cp -- "$plugin" "$plugins/$qdbupd_archive_plugin"
  info="$(qdbupd_pe_version_info "$program")"
  # The longest path below the storage folder, in bytes (a UTF-8 name takes
  # at least as many bytes as in any ANSI code page); a packed file's is
  # longer than the one it decodes to.
  longest="$(cd "$payload" && find . -type f | LC_ALL=C awk '
    { n = length($0) - 2; if (n > m) m = n } END { print m + 0 }')"
  # Each shared name as a define: qdbupd_archive_program as ARCHIVE_PROGRAM.
  local defines=() variable name
  for variable in $(compgen -v qdbupd_archive_); do
    name="${variable#qdbupd_}"
    defines+=("-D${name^^}=${!variable}")
  done
  makensis -V1 -WX -NOCONFIG -NOCD "-DTARGET=$target" "-DPAYLOAD=$payload" \
    "-DPLUGINS=$plugins" "${defines[@]}" "-DLONGEST_PATH=$longest" "-DOUT_FILE=$out" \
    "-DQDB_VERSION=$version" "-DQDB_NUMBERS=$numbers" \
    "-DCOMPANY=$(qdbupd_pe_info_field "$info" CompanyName)" \
    "-DCOPYRIGHT=$(qdbupd_pe_info_field "$info" LegalCopyright)" \
    "-DPRODUCT=$(qdbupd_pe_info_field "$info" ProductName)" \
    "$qdbupd_lib/../../tools/update-archive/update_archive.nsi" >&2
  status=$?
  rm -rf "$plugins"
  return $status
}
