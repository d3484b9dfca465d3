# The release tools that make-update and check-update call, the editions
# an update carries a package file for, and the archive's packing.  Sourced
# after deps.sh.

source "$(dirname "${BASH_SOURCE[0]}")/pe-header.sh"
source "$(dirname "${BASH_SOURCE[0]}")/pe-resources.sh"

# The package files are prod-<edition>.qdu, one for each.
qdbupd_editions=(ed_alpha ed_beta ed_oem ed_gamma)

# qdbupd_release_tool NAME: the path of qdbpack or qdbsign: the Windows
# build's host tools, else the native build's, built there when missing.
qdbupd_release_tool() {
  local name=$1 root candidate
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  for candidate in "$root/build/windows/host-tools/tools/$name/$name" \
                   "$root/build/windows64/host-tools/tools/$name/$name" \
                   "$root/build/native/tools/$name/$name"; do
    [ -x "$candidate" ] && { echo "$candidate"; return; }
  done
  qdbupd_install_native_deps >&2
  (cd "$root" && cmake --preset native >/dev/null &&
     cmake --build --preset native --target "$name" >&2) || return 1
  echo "$root/build/native/tools/$name/$name"
}

# qdbupd_qdb_version_numbers VERSION: a QDB version as shown (12AB35-01)
# as the four numbers of a Windows version, one for each byte
# (18.171.53.1).
qdbupd_qdb_version_numbers() {
  local hex="${1/-/}"
  echo "$((16#${hex:0:2})).$((16#${hex:2:2})).$((16#${hex:4:2})).$((16#${hex:6:2}))"
}

# The folder below the payload that holds the files packed with zstd.  No
# name of the payload's own top level (qdbupd.exe, prod-*.qdu, qdb) can be
# it.
qdbupd_packed_folder=packed

# qdbupd_pack_payload PAYLOAD: in place, each file of the folder PAYLOAD
# that zstd makes worthwhile smaller (by a sixteenth at least, tried at its
# quick level 3) is replaced by its zstd data at level 16 below
# PAYLOAD/packed, with the same path; the others stay as they are.  Level
# 16 packs signature text as small as 19 does in a third of the time; the
# quick trial spares already compressed data the strong level's full time.
# zstd's output is the same for any number of threads.
qdbupd_pack_payload() {
  local payload="$1" list file size trial status=0
  list="$(mktemp)" || return 1
  (cd "$payload" && find . -path "./$qdbupd_packed_folder" -prune -o -type f -printf '%P\0') \
    >"$list" || status=1
  while [ $status -eq 0 ] && IFS= read -r -d '' file; do
    size=$(stat -c %s -- "$payload/$file") && trial=$(zstd -q -3 -c -- "$payload/$file" | wc -c) ||
      { status=1; break; }
    [ $((trial * 16)) -le $((size * 15)) ] || continue
    mkdir -p -- "$payload/$qdbupd_packed_folder/$(dirname -- "$file")" &&
      zstd -q -16 -T0 -o "$payload/$qdbupd_packed_folder/$file" -- "$payload/$file" &&
      rm -- "$payload/$file" || status=1
  done <"$list"
  rm -f "$list"
  return $status
}

# qdbupd_unpack_payload FOLDER: decodes the files below FOLDER/packed into
# their places in FOLDER (never over a file that is there), as the
# archive's plug-in does, removes FOLDER/packed and prints the path of each
# file decoded, relative to FOLDER.  Status 1 when one cannot be decoded.
qdbupd_unpack_payload() {
  local folder="$1" packed="$1/$qdbupd_packed_folder" list file status=0
  [ -d "$packed" ] || return 0
  list="$(mktemp)" || return 1
  (cd "$packed" && find . -type f -printf '%P\0') >"$list" || status=1
  while [ $status -eq 0 ] && IFS= read -r -d '' file; do
    mkdir -p -- "$folder/$(dirname -- "$file")" &&
      zstd -q -d -o "$folder/$file" -- "$packed/$file" && rm -- "$packed/$file" &&
      echo "$file" || status=1
  done <"$list"
  rm -f "$list"
  [ $status -eq 0 ] && find "$packed" -depth -type d -empty -delete && [ ! -e "$packed" ]
}

# qdbupd_unpack_archive ARCHIVE DIR: the files of an archive that
# make-update made, as the archive unpacks them: 7-Zip (which reads NSIS
# archives) unpacks ARCHIVE into DIR, the packed files are decoded, and the
# folder that holds the payload is printed; DIR/decoded lists the files
# that were packed.  Status 1, with the reason on standard error, when
# 7-Zip cannot unpack it, it is no such archive or a file does not decode.
qdbupd_unpack_archive() {
  local archive="$1" dir="$2" roots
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
  qdbupd_unpack_payload "${roots[0]}" >"$dir/decoded" ||
    { echo "a file packed in $archive does not decode" >&2; return 1; }
  echo "${roots[0]}"
}

# qdbupd_pack_archive PAYLOAD PROGRAM PLUGIN VERSION OUT: makensis stores
# the folder PAYLOAD (packed by qdbupd_pack_payload) into the archive OUT
# with the plug-in PLUGIN, for the machine of the Windows program PROGRAM
# and with the texts of its version information, naming the QDB version
# VERSION (as shown: 12AB35-01).  makensis's messages go to standard error;
# the status is makensis's (1 for a PROGRAM that is no Windows program).
qdbupd_pack_archive() {
  local payload="$1" program="$2" plugin="$3" version="$4" out="$5"
  local root target plugins info longest status
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  case "$(qdbupd_pe_machine "$program")" in
    014c) target=x86-unicode ;;
    8664) target=amd64-unicode ;;
    *) return 1 ;;
  esac
  plugins="$(mktemp -d)"
  cp -- "$plugin" "$plugins/qdbarchive.dll"
  info="$(qdbupd_pe_version_info "$program")"
  # The longest path below the storage folder, in bytes (a UTF-8 name takes
  # at least as many bytes as in any ANSI code page); a packed file's is
  # longer than the one it decodes to.
  longest="$(cd "$payload" && find . -type f | LC_ALL=C awk '
    { n = length($0) - 2; if (n > m) m = n } END { print m + 0 }')"
  makensis -V1 -WX -NOCONFIG -NOCD "-DTARGET=$target" "-DPAYLOAD=$payload" \
    "-DPLUGINS=$plugins" "-DPACKED_FOLDER=$qdbupd_packed_folder" \
    "-DLONGEST_PATH=$longest" "-DOUT_FILE=$out" \
    "-DQDB_VERSION=$version" "-DQDB_NUMBERS=$(qdbupd_qdb_version_numbers "$version")" \
    "-DCOMPANY=$(qdbupd_pe_info_field "$info" CompanyName)" \
    "-DCOPYRIGHT=$(qdbupd_pe_info_field "$info" LegalCopyright)" \
    "-DPRODUCT=$(qdbupd_pe_info_field "$info" ProductName)" \
    "$root/tools/update-archive/qdbupdate.nsi" >&2
  status=$?
  rm -rf "$plugins"
  return $status
}
