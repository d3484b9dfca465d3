# The Windows machines the project builds for: one table that every script
# and cmake/wine-run asks.  Sourced.
#
#   machine       the PE header's machine field (scripts/lib/pe-header.sh)
#   preset        the CMake preset that builds for it
#   host          the mingw-w64 target, and compiler its Debian package
#   cache         what the mingw libraries' cache folders add to their names
#                 (- for nothing)
#   nsis_target   makensis's Target for the update archive
#   wine_arch     the wine prefix's architecture, with wine_package, the
#                 Debian package that brings wine_loader and wine_server
qdbupd_machine_table='machine preset host compiler cache nsis_target wine_arch wine_package wine_loader wine_server
014c windows i686-w64-mingw32 g++-mingw-w64-i686-posix - x86-unicode win32 wine32 /usr/lib/wine/wine /usr/lib/wine/wineserver32
8664 windows64 x86_64-w64-mingw32 g++-mingw-w64-x86-64-posix x86_64- amd64-unicode win64 wine64 /usr/lib/wine/wine64 /usr/lib/wine/wineserver64'

# qdbupd_machine KEY VALUE FIELD: FIELD of the machine whose KEY is VALUE
# (qdbupd_machine machine 014c preset prints windows; "-" prints nothing);
# status 1 for no such machine.
qdbupd_machine() {
  awk -v key="$1" -v value="$2" -v want="$3" '
    NR == 1 { for (i = 1; i <= NF; ++i) column[$i] = i; next }
    $column[key] == value { found = 1; if ($column[want] != "-") print $column[want]; exit }
    END { exit !found }' <<<"$qdbupd_machine_table"
}
