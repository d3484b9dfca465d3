# What a Windows executable says of itself in its resources: the version
# information and the application manifest, read with 7-Zip (which opens a
# PE file's resources as Explorer's Properties does).  Sourced.

# qdbupd_pe_resource FILE NAME: the resource files of FILE below .rsrc
# whose path ends in NAME (version.txt, MANIFEST/1), one after the other,
# as 7-Zip extracts them; nothing when there is none.
qdbupd_pe_resource() {
  local file="$1" name="$2" dir
  dir="$(mktemp -d)"
  7zz x -tPE -y -bd "-o$dir" -- "$file" '.rsrc/*' >/dev/null 2>&1 || true
  find "$dir/.rsrc" -path "*/$name" -type f -exec cat {} + 2>/dev/null
  rm -rf "$dir"
}

# qdbupd_pe_version_info FILE: one line NAME=VALUE for each string of the
# version information (CompanyName=..., ProductVersion=...), then
# FILEVERSION=a.b.c.d and PRODUCTVERSION=a.b.c.d, the numbers.
qdbupd_pe_version_info() {
  qdbupd_pe_resource "$1" version.txt | iconv -f UTF-16LE -t UTF-8 | tr -d '\r' | sed -n \
    -e 's/^ *VALUE "\([A-Za-z]*\)", *"\(.*\)" *$/\1=\2/p' \
    -e 's/^\(FILEVERSION\|PRODUCTVERSION\) *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\) *$/\1=\2.\3.\4.\5/p'
}

# qdbupd_pe_info_field INFO NAME: the value of NAME in INFO, lines as
# qdbupd_pe_version_info prints them.
qdbupd_pe_info_field() { sed -n "s/^$2=//p" <<<"$1"; }

# qdbupd_pe_manifest FILE: the application manifest (resource 1 of type
# RT_MANIFEST).
qdbupd_pe_manifest() { qdbupd_pe_resource "$1" MANIFEST/1; }
