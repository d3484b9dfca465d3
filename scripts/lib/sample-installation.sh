# A sample installation's registry file, for the demos, the benchmarks and
# the tests that run the program as a user would.  Sourced.

# qdbupd_write_registry FILE FOLDER [PRODUCT] [OEM]: FILE becomes a registry
# file as "reg export" writes it: the product's key (the OEM's when OEM is
# given) with the program folder FOLDER, the edition PRODUCT (no value when
# empty) and setup build 1110.
qdbupd_write_registry() {
  local file="$1" folder="$2" product="${3:-}" oem="${4:-}"
  local key='Pelnor\4.0'
  [ -z "$oem" ] || key="Pelnor\\$oem\\4.0"
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_LOCAL_MACHINE\\Software\\Brantel Software\\%s]\r\n' "$key"
    printf '"Pelnor4ProgramFolder"="%s"\r\n' "${folder//\\/\\\\}"
    [ -z "$product" ] || printf '"Product"="%s"\r\n' "$product"
    printf '"SetupVersion"=dword:00000456\r\n'
  } >"$file"
}
