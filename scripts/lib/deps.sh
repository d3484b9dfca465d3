# Installs what the builds and tests need on a Debian 12 machine: quiet and
# quick when everything is there already.  Sourced by the scripts in
# scripts/ that build or run something.

qdbupd_native_packages=(cmake ninja-build g++ pkg-config zlib1g-dev libcrypto++-dev googletest openssl
                         clang-format libssl-dev)
qdbupd_windows_packages=(g++-mingw-w64-i686-posix libz-mingw-w64-dev wine wine32 dpkg-dev
                         xvfb xdotool imagemagick x11-utils fonts-dejavu-core fonts-wine locales
                         g++-mingw-w64-x86-64-posix wine64 osslsigncode nsis nsis-pluginapi 7zip zstd
                         xz-utils)

qdbupd_missing_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}"
}

# qdbupd_sudo COMMAND...: COMMAND as root: directly for root, else through
# sudo.
qdbupd_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

qdbupd_apt_install() {
  local missing
  mapfile -t missing < <(qdbupd_missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  if [[ " ${missing[*]} " == *":i386"* || " ${missing[*]} " == *" wine32 "* ]]; then
    dpkg --print-foreign-architectures | grep -qx i386 || qdbupd_sudo dpkg --add-architecture i386
  fi
  qdbupd_sudo apt-get update -qq
  qdbupd_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

qdbupd_fuzz_packages=(clang-14 libclang-rt-14-dev)
qdbupd_coverage_packages=(gcovr)
qdbupd_bench_packages=(libbenchmark-dev libssl-dev time bc)

qdbupd_install_fuzz_deps() { qdbupd_apt_install "${qdbupd_fuzz_packages[@]}"; }
qdbupd_install_coverage_deps() { qdbupd_apt_install "${qdbupd_coverage_packages[@]}"; }
qdbupd_install_bench_deps() { qdbupd_apt_install "${qdbupd_bench_packages[@]}"; }
qdbupd_install_native_deps() { qdbupd_apt_install "${qdbupd_native_packages[@]}"; }
qdbupd_install_windows_deps() { qdbupd_apt_install "${qdbupd_windows_packages[@]}"; }

# True where wine32 can start, that is where the kernel runs 32-bit code.
qdbupd_runs_32bit() { /usr/lib/wine/wine --version >/dev/null 2>&1; }

# qdbupd_windows_preset: the Windows build this machine can run, windows
# (i686, the deliverable) or windows64 where the kernel runs no 32-bit
# code; QDBUPD_PRESET, when set, chooses.
qdbupd_windows_preset() {
  if [ -n "${QDBUPD_PRESET:-}" ]; then
    echo "$QDBUPD_PRESET"
  elif qdbupd_runs_32bit; then
    echo windows
  else
    echo windows64
  fi
}
