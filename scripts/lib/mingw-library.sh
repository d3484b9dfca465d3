# What scripts/build-cryptopp-mingw and scripts/build-zstd-mingw share: a
# static library built for Windows (mingw-w64, posix threads) from Debian's
# own source package, once, into a cache folder outside the source tree.
# Sourced after deps.sh and machines.sh.
#
#   QDBUPD_MINGW_HOST  i686-w64-mingw32 (default, the deliverable's) or
#                      x86_64-w64-mingw32
#   QDBUPD_JOBS        parallel make jobs (default 2)

# qdbupd_mingw_library PACKAGE NAME DEST_VARIABLE CHECK_FILE BUILD_FUNCTION:
# the folder of NAME built for QDBUPD_MINGW_HOST from the source package
# PACKAGE, printed on standard output: the folder named by the variable
# DEST_VARIABLE if set, else
# ${XDG_CACHE_HOME:-$HOME/.cache}/qdbupd/NAME-mingw-[x86_64-]<version>.  A
# finished build (one that holds CHECK_FILE) is reused.  Otherwise
# BUILD_FUNCTION SOURCE INSTALL HOST builds from the unpacked SOURCE into
# INSTALL, copying CHECK_FILE last (errexit does not hold inside it); that
# happens in a scratch folder beside the destination, renamed
# into place only when complete, so an interrupted run leaves nothing that a
# later run would take for finished.
qdbupd_mingw_library() {
  local package="$1" name="$2" dest_variable="$3" check="$4" build="$5"
  local host flavour compiler_package version dest parent work src start
  host="${QDBUPD_MINGW_HOST:-i686-w64-mingw32}"
  compiler_package="$(qdbupd_machine host "$host" compiler)" ||
    { echo "$name: unknown QDBUPD_MINGW_HOST $host" >&2; return 2; }
  flavour="$(qdbupd_machine host "$host" cache)"
  qdbupd_apt_install "$compiler_package" dpkg-dev >&2
  qdbupd_deb_sources "$package" || return 1

  version="$(apt-cache showsrc "$package" | awk '/^Version:/ { print $2; exit }')"
  # The version names the folder; an epoch's colon would not fit in a path list.
  dest="${!dest_variable:-${XDG_CACHE_HOME:-${HOME:-/var/cache}/.cache}/qdbupd/$name-mingw-$flavour${version//:/_}}"
  if [ -f "$dest/.qdbupd-complete" ] && [ -f "$dest/$check" ]; then
    echo "$name: reusing $dest" >&2
    echo "$dest"
    return 0
  fi
  parent="$(dirname "$dest")"
  mkdir -p "$parent"
  rm -rf "$dest".partial.*  # leftovers of interrupted runs
  work="$(mktemp -d "$dest.partial.XXXXXX")"
  echo "$name: fetching the $package $version source package" >&2
  if ! (cd "$work" && apt-get source -qq "$package=$version" >&2); then
    rm -rf "$work"
    return 1
  fi
  src="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
  echo "$name: building with $host (-j${QDBUPD_JOBS:-2})" >&2
  start=$SECONDS
  mkdir -p "$work/install"
  if ! "$build" "$src" "$work/install" "$host" >"$work/build.log" 2>&1 ||
     [ ! -f "$work/install/$check" ]; then
    tail -n 40 "$work/build.log" >&2
    echo "$name: build failed" >&2
    rm -rf "$work"
    return 1
  fi
  printf '%s %s built for %s in %ds\n' "$package" "$version" "$host" \
    "$((SECONDS - start))" >"$work/install/.qdbupd-complete"
  rm -rf "$dest"
  mv "$work/install" "$dest"
  rm -rf "$work"
  echo "$name: installed into $dest ($((SECONDS - start)) s)" >&2
  echo "$dest"
}

# qdbupd_deb_sources PACKAGE: apt knows the source package PACKAGE.
# apt-get source needs a deb-src entry; the machine's own sources list only
# binary packages.  One file of our own keeps this idempotent.
qdbupd_deb_sources() {
  local file=/etc/apt/sources.list.d/qdbupd-deb-src.sources
  qdbupd_deb_source_known "$1" && return 0
  if [ ! -f "$file" ]; then
    echo "adding Debian source packages to apt ($file)" >&2
    qdbupd_sudo tee "$file" >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  fi
  qdbupd_sudo apt-get update -qq >&2
  qdbupd_deb_source_known "$1" || { echo "apt knows no source package $1" >&2; return 1; }
}
qdbupd_deb_source_known() { apt-cache showsrc "$1" 2>/dev/null | grep -q "^Package: $1\$"; }
