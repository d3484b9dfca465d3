# The machine field of a Windows executable's PE header, for the scripts
# that pick a wine or an NSIS stub by it.  Sourced.

# qdbupd_pe_machine FILE: prints the machine as four hex digits (014c for
# i686, 8664 for x86-64); 1 when FILE is no PE file.
qdbupd_pe_machine() {
  local pe_offset
  pe_offset=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ') || return 1
  [ -n "$pe_offset" ] || return 1
  [ "$(od -An -c -j"$pe_offset" -N2 "$1" | tr -d ' ')" = "PE" ] || return 1
  od -An -tx2 -j$((pe_offset + 4)) -N2 "$1" | tr -d ' '
}
