# The release tools that make-update and check-update call, and the
# editions an update carries a package file for.  Sourced after deps.sh.

# The package files are prod-<edition>.qdu, one for each.
qdbupd_editions=(ed_alpha ed_beta ed_oem ed_gamma)

# qdbupd_release_tool NAME: the path of qdbpack or qdbsign: the Windows
# build's host tools, else the native build's, built there when missing.
qdbupd_release_tool() {
  local name=$1 root candidate
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  for candidate in "$root/build/windows/host-tools/tools/$name/$name" \
                   "$root/build/windows64/host-tools/tools/$name/$name" \
                   "$root/build/native/tools/$name/$name"; do
    [ -x "$candidate" ] && { echo "$candidate"; return; }
  done
  qdbupd_install_native_deps >&2
  (cd "$root" && cmake --preset native >/dev/null &&
     cmake --build --preset native --target "$name" >&2) || return 1
  echo "$root/build/native/tools/$name/$name"
}
