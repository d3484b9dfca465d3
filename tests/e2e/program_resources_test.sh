#!/usr/bin/env bash
# What qdbupd.exe tells Windows and Explorer of itself: an application
# manifest (run as invoked, the Windows versions it supports, Common
# Controls 6, DPI aware; not a UTF-8 code page, not long paths) and version
# information with the project's version, read from the built file as
# Explorer reads it (7-Zip's PE reader).
#
#   program_resources_test.sh QDBUPD_EXE VERSION
#
# Exit code 77 (skipped) when 7-Zip is missing.

set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 QDBUPD_EXE VERSION" >&2; exit 2; }
program="$1" version="$2"
command -v 7zz >/dev/null || { echo "SKIP: 7zz is missing"; exit 77; }
source "$(dirname "$0")/../../scripts/lib/pe-resources.sh"
failures=0
check() {  # check WHAT TEXT PATTERN: TEXT holds a line matching PATTERN
  if grep -qE -- "$3" <<<"$2"; then echo "ok: $1"; else echo "FAIL: $1"; failures=$((failures + 1)); fi
}
check_not() {
  if grep -qE -- "$3" <<<"$2"; then echo "FAIL: $1"; failures=$((failures + 1)); else echo "ok: $1"; fi
}

manifest="$(qdbupd_pe_manifest "$program")"
check "a manifest" "$manifest" '<assembly '
check "runs as invoked" "$manifest" 'requestedExecutionLevel level="asInvoker"'
while read -r os id; do
  check "supports Windows $os" "$manifest" "supportedOS Id=\"\\{$id\\}\""
done <<'EOF_OS'
Vista e2011457-1546-43c5-a5fe-008deee3d3f0
7 35138b9a-5d96-4fbd-8e2d-a2440225f93a
8 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38
8.1 1f676c76-80e1-4239-95bb-83d0f6d0da78
10-and-11 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a
EOF_OS
check "Common Controls 6" "$manifest" 'name="Microsoft.Windows.Common-Controls" version="6\.0\.0\.0"'
check "DPI aware" "$manifest" '<dpiAware[^>]*>true</dpiAware>'
check "per-monitor DPI aware" "$manifest" '<dpiAwareness[^>]*>PerMonitorV2</dpiAwareness>'
check_not "no code page of its own (the texts are ANSI)" "$manifest" '<activeCodePage'
check_not "no long paths (MAX_PATH buffers)" "$manifest" '<longPathAware'

info="$(qdbupd_pe_version_info "$program")"
while IFS='=' read -r name value; do
  check "$name is $value" "$info" "^$name=$value\$"
done <<EOF_INFO
FILEVERSION=$version.0
PRODUCTVERSION=$version.0
FileVersion=$version
ProductVersion=$version
CompanyName=Brantel Software
ProductName=Pelnor 4
FileDescription=QDB database offline update
InternalName=qdbupd
OriginalFilename=qdbupd.exe
LegalCopyright=Copyright \(C\) Brantel Software
EOF_INFO
check "in English, Unicode" "$(qdbupd_pe_resource "$program" version.txt | iconv -f UTF-16LE -t UTF-8)" \
  'BLOCK "040904B0"'

[ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
