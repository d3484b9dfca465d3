# The sample installation of the demos, the benchmarks, check-update's
# install test and the shell tests: its registry file (and its import into
# a wine prefix), its program folder with the setup folder (setup.ini at QDB
# 12AB34-01 and setup build 1110 unless told otherwise, the setup library)
# and a database file, and the signing of database files as a release signs
# them.  Sourced.

# The product's keys below HKEY_LOCAL_MACHINE, as the program reads them
# (src/install/installation.h).
qdbupd_maker_key='Software\Brantel Software'
qdbupd_product_key="$qdbupd_maker_key"'\Pelnor'

# qdbupd_write_registry FILE FOLDER [PRODUCT] [OEM] [SETUP]: FILE becomes a
# registry file as "reg export" writes it: the product's key (the OEM's when
# OEM is given) with the program folder FOLDER, the edition PRODUCT (no
# value when empty) and setup build SETUP (default 1110).
qdbupd_write_registry() {
  local file="$1" folder="$2" product="${3:-}" oem="${4:-}" setup="${5:-1110}"
  local key="$qdbupd_product_key\\4.0"
  [ -z "$oem" ] || key="$qdbupd_product_key\\$oem\\4.0"
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_LOCAL_MACHINE\\%s]\r\n' "$key"
    printf '"Pelnor4ProgramFolder"="%s"\r\n' "${folder//\\/\\\\}"
    [ -z "$product" ] || printf '"Product"="%s"\r\n' "$product"
    printf '"SetupVersion"=dword:%08x\r\n' "$setup"
  } >"$file"
}

# qdbupd_import_registry WINE_RUN PREFIX PROGRAM FILE: the wine prefix
# PREFIX (of the Windows program PROGRAM's machine) holds the installation
# of the registry file FILE (a host path) and no other: the maker's key
# goes first.  Without FILE, no installation at all.
qdbupd_import_registry() {
  local wine_run="$1" prefix="$2" program="$3" file="${4:-}"
  # A missing key is no failure; reg.exe answers 1 for it.
  "$wine_run" --prefix "$prefix" --like "$program" \
    reg.exe delete "HKLM\\$qdbupd_maker_key" /f >/dev/null 2>&1 || true
  [ -z "$file" ] ||
    "$wine_run" --prefix "$prefix" --like "$program" reg.exe import "Z:${file//\//\\}" \
      >/dev/null 2>&1
}

# qdbupd_write_setup_ini FOLDER [QDB] [SETUP]: the program folder FOLDER's
# setup.ini names the QDB part QDB (NAME-VERSION as setup.ini holds it,
# default qdb-12AB3401) and setup build SETUP (default 1110).
qdbupd_write_setup_ini() {
  printf '[Parts]\r\npart.qdb=%s\r\npart.setup=setup-%08X\r\n' "${2:-qdb-12AB3401}" \
    "${3:-1110}" >"$1/setup/setup.ini"
}

# qdbupd_write_installation FOLDER [LIBRARY] [QDBSIGN KEY]: FOLDER becomes
# a fresh program folder at QDB 12AB34-01 and setup build 1110:
# setup/setup.ini, qdb/main.qdb (signed with KEY when QDBSIGN is given), and
# the setup library LIBRARY as setup/instcore.dll unless LIBRARY is empty.
qdbupd_write_installation() {
  local folder="$1" library="${2:-}" qdbsign="${3:-}" key="${4:-}"
  rm -rf "$folder"
  mkdir -p "$folder/setup" "$folder/qdb"
  qdbupd_write_setup_ini "$folder"
  echo "QDB database 12AB34-01" >"$folder/qdb/main.qdb"
  [ -z "$qdbsign" ] || qdbupd_sign_database "$qdbsign" "$key" "$folder/qdb/main.qdb"
  [ -z "$library" ] || cp "$library" "$folder/setup/instcore.dll"
}

# qdbupd_sign_database QDBSIGN KEY FILE...: each database FILE signed as a
# release signs it, with the private key KEY: the text form for text, the
# binary form for the rest (qdbsign sign --auto).
qdbupd_sign_database() {
  local qdbsign="$1" key="$2"
  shift 2
  "$qdbsign" sign --auto --key "$key" "$@" >/dev/null
}
