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

# qdbupd_pack_payload PAYLOAD LZMA: in place, each file of the folder
# PAYLOAD that packs worthwhile smaller (zstd's quick level 3 saves a
# sixteenth of it at least) goes where it packs smallest: the ones LZMA
# packs smaller (executables, binary records: a trial of the first MiB at
# both quick levels decides) move to the folder LZMA, with the same path,
# for the archive's own LZMA; the others (signature text) are replaced by
# their zstd data at level 16 below PAYLOAD/$qdbupd_archive_packed_folder,
# with the same path, for the plug-in to decode.  The rest (already
# compressed data mostly) stays as it is, to be stored.  Level 16 packs
# signature text as small as 19 does in a third of the time, and with hash
# and chain tables of 2 MiB rather than 4 a third faster again, 0.7 %
# larger; the quick trial spares already compressed data the strong
# level's full time.  zstd's output is the same for any number of threads.
qdbupd_pack_payload() {
  local payload="$1" lzma="$2" packed="$1/$qdbupd_archive_packed_folder" list file size trial
  local status=0
  list="$(mktemp)" || return 1
  (cd "$payload" && find . -path "./$qdbupd_archive_packed_folder" -prune -o -type f -printf '%P\0') \
    >"$list" || status=1
  while [ $status -eq 0 ] && IFS= read -r -d '' file; do
    size=$(stat -c %s -- "$payload/$file") && trial=$(zstd -q -3 -c -- "$payload/$file" | wc -c) ||
      { status=1; break; }
    [ $((trial * 16)) -le $((size * 15)) ] || continue
    if qdbupd_lzma_packs_smaller "$payload/$file"; then
      mkdir -p -- "$lzma/$(dirname -- "$file")" && mv -- "$payload/$file" "$lzma/$file" || status=1
    else
      mkdir -p -- "$packed/$(dirname -- "$file")" &&
        zstd -q -16 --zstd=hlog=21,clog=21 -T0 -o "$packed/$file" -- "$payload/$file" &&
        rm -- "$payload/$file" || status=1
    fi
  done <"$list"
  rm -f "$list"
  return $status
}

# qdbupd_lzma_packs_smaller FILE: status 0 when LZMA packs the first MiB
# of FILE smaller than zstd does, each at its quick level.
qdbupd_lzma_packs_smaller() {
  local zstd_bytes lzma_bytes
  zstd_bytes=$(head -c 1M -- "$1" | zstd -q -3 -c | wc -c) &&
    lzma_bytes=$(head -c 1M -- "$1" | xz -q -1 --format=lzma -c | wc -c) &&
    [ "$lzma_bytes" -lt "$zstd_bytes" ]
}

# qdbupd_unpack_archive ARCHIVE DIR: the files of an archive that
# make-update made, as the archive unpacks them: 7-Zip (which reads NSIS
# archives) unpacks ARCHIVE into DIR, zstd decodes each packed file into
# its place, and the folder that holds the payload is printed; DIR/decoded
# lists the files that were packed with zstd, DIR/compressed the ones the
# archive compressed with LZMA, one a line.  Status 1, with the reason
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
  qdbupd_archive_methods "$archive" | awk -v root="$(basename -- "$payload")/" '
    $NF == "LZMA" && index($0, root) == 1 { print substr($0, length(root) + 1, length($0) - length(root) - 5) }
  ' >"$dir/compressed" || return 1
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

# qdbupd_archive_methods ARCHIVE: each file of ARCHIVE as 7-Zip lists it,
# a line each: its path in the archive, a space and how it is held (Copy
# or LZMA, without the dictionary's size).
qdbupd_archive_methods() (
  set -o pipefail
  7zz l -slt -- "$1" | awk 'sub(/^Path = /, "") { path = $0 }
    sub(/^Method = /, "") { sub(/:.*/, ""); print path " " $0 }'
)

# qdbupd_pack_archive PAYLOAD LZMA PROGRAM PLUGIN VERSION NUMBERS OUT:
# makensis makes the archive OUT of the folders PAYLOAD and LZMA (packed by
# qdbupd_pack_payload; LZMA may be missing), storing PAYLOAD's files and
# compressing LZMA's and the plug-in PLUGIN with its own LZMA, for the
# machine of the Windows program PROGRAM and with the texts of its version
# information, naming the QDB version VERSION as shown (12AB35-01) and as
# four numbers (NUMBERS: 18.171.53.1).  makensis's messages go to standard
# error; the status is makensis's (1 for a PROGRAM that is no Windows
# program).
qdbupd_pack_archive() {
  local payload="$1" lzma="$2" program="$3" plugin="$4" version="$5" numbers="$6" out="$7"
  local target plugins info longest status folders=("$1") lzma_define=()
  if [ -n "$(find "$lzma" -type f -print -quit 2>/dev/null)" ]; then
    folders+=("$lzma")
    lzma_define=("-DLZMA_PAYLOAD=$lzma")
  fi
  target="$(qdbupd_machine machine "$(qdbupd_pe_machine "$program")" nsis_target)" || return 1
  plugins="$(mktemp -d)"
  cp -- "$plugin" "$plugins/$qdbupd_archive_plugin"
  info="$(qdbupd_pe_version_info "$program")"
  # The longest path below the storage folder, in bytes (a UTF-8 name takes
  # at least as many bytes as in any ANSI code page); a packed file's is
  # longer than the one it decodes to.
  longest="$(for folder in "${folders[@]}"; do (cd "$folder" && find . -type f); done |
    LC_ALL=C awk '{ n = length($0) - 2; if (n > m) m = n } END { print m + 0 }')"
  # Each shared name as a define: qdbupd_archive_program as ARCHIVE_PROGRAM.
  local defines=() variable name
  for variable in $(compgen -v qdbupd_archive_); do
    name="${variable#qdbupd_}"
    defines+=("-D${name^^}=${!variable}")
  done
  makensis -V1 -WX -NOCONFIG -NOCD "-DTARGET=$target" "-DPAYLOAD=$payload" \
    "${lzma_define[@]}" "-DPLUGINS=$plugins" "${defines[@]}" "-DLONGEST_PATH=$longest" "-DOUT_FILE=$out" \
    "-DQDB_VERSION=$version" "-DQDB_NUMBERS=$numbers" \
    "-DCOMPANY=$(qdbupd_pe_info_field "$info" CompanyName)" \
    "-DCOPYRIGHT=$(qdbupd_pe_info_field "$info" LegalCopyright)" \
    "-DPRODUCT=$(qdbupd_pe_info_field "$info" ProductName)" \
    "$qdbupd_lib/../../tools/update-archive/update_archive.nsi" >&2
  status=$?
  rm -rf "$plugins"
  return $status
}
