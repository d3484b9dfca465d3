# A byte of a file changed in place, for the tests that damage a program,
# an archive or a package.  Sourced.

# qdbupd_flip_byte FILE OFFSET: the byte at OFFSET becomes its complement,
# so it surely changes.
qdbupd_flip_byte() {
  local byte
  byte=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
  [ -n "$byte" ] || return 1
  printf "$(printf '\\%03o' $((255 - byte)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
