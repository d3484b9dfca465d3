#!/usr/bin/env bash
# The signed qdbupd.exe with an Authenticode signature added after it, as a
# release that signed in the wrong order would ship: osslsigncode signs a
# copy with a test certificate that openssl makes here.  qdbsign must still
# find the program's own binary trailer in front of the certificate table,
# with the original signed length, and report that it no longer verifies
# (Authenticode rewrites the PE checksum and security directory, which lie
# in the signed part); and it must refuse to sign such a file.
#
#   authenticode_test.sh QDBSIGN QDBUPD_EXE
#
# Exit code 77 (skipped) when osslsigncode or openssl is missing.

set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 QDBSIGN QDBUPD_EXE" >&2; exit 2; }
qdbsign="$1"
program="$2"
for tool in osslsigncode openssl; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

original="$("$qdbsign" verify --mode binary --format tsv "$program")" ||
  fail "the built program does not verify: $original"
IFS=$'\t' read -r _ kind length status <<<"$original"
[ "$kind $status" = "binary-signed 0x00000000" ] || fail "unexpected: $original"

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=qdbupd test" \
  -keyout "$work/cert-key.pem" -out "$work/cert.pem" >/dev/null 2>&1 ||
  fail "openssl cannot make a test certificate"
osslsigncode sign -certs "$work/cert.pem" -key "$work/cert-key.pem" \
  -in "$program" -out "$work/authenticode.exe" >"$work/sign.log" 2>&1 ||
  fail "osslsigncode: $(cat "$work/sign.log")"

result="$("$qdbsign" verify --mode signed "$work/authenticode.exe")"
code=$?
# What a release engineer reads.
want="$work/authenticode.exe: binary-signed, signed length $length: does not verify (0x2000000B)"
[ "$result" = "$want" ] || fail "got \"$result\", want \"$want\""
[ "$code" -eq 1 ] || fail "exit code $code, want 1"
echo "ok: $result"

"$qdbsign" sign --binary --replace "$work/authenticode.exe" -o "$work/x.exe" 2>"$work/err"
code=$?
[ "$code" -eq 2 ] && grep -q "certificate table" "$work/err" ||
  fail "signing an Authenticode-signed file: exit $code, $(cat "$work/err")"
[ ! -e "$work/x.exe" ] || fail "a refused signing left a file"
echo "ok: signing it is refused: $(cat "$work/err")"
