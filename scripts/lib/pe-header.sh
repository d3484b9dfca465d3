# Fields of a Windows executable's PE file header, for the scripts that pick
# a wine or an NSIS stub by the machine and check the time stamp.  Sourced.

# qdbupd_pe_header_offset FILE: where the "PE\0\0" signature starts; 1
# when FILE is no PE file.
qdbupd_pe_header_offset() {
  local pe_offset
  pe_offset=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ') || return 1
  [ -n "$pe_offset" ] || return 1
  [ "$(od -An -c -j"$pe_offset" -N2 "$1" 2>/dev/null | tr -d ' ')" = "PE" ] || return 1
  echo "$pe_offset"
}

# qdbupd_pe_field FILE OFFSET SIZE: the field at OFFSET past the "PE\0\0"
# signature, SIZE 2 or 4 bytes, as a little-endian hex number; 1 when FILE
# is no PE file.
qdbupd_pe_field() {
  local pe_offset
  pe_offset=$(qdbupd_pe_header_offset "$1") || return 1
  od -An -tx"$3" -j$((pe_offset + $2)) -N"$3" "$1" | tr -d ' '
}

# qdbupd_pe_machine FILE: the machine as four hex digits (014c for i686,
# 8664 for x86-64).
qdbupd_pe_machine() { qdbupd_pe_field "$1" 4 2; }

# qdbupd_pe_time_stamp FILE: the link time stamp as eight hex digits.
qdbupd_pe_time_stamp() { qdbupd_pe_field "$1" 8 4; }
