#!/usr/bin/env bash
# Dependencies point one way, down:
#
#   platform <- base <- {install, streams} <- {package, signature, setup} <- run <- app
#
# A file of a layer may include headers of its own layer and of the layers
# below it; platform/ includes nothing outside itself; only platform/
# includes the headers of its posix/ and win32/ implementations; the tools
# use the layers' headers but never those, nor the program's entry points.
# Every include that breaks a rule is named with its file and line.
#
#   layer_includes_test.sh SOURCE_ROOT

set -uo pipefail
root="${1:?usage: layer_includes_test.sh SOURCE_ROOT}"
cd "$root" || exit 2

declare -A rank=([platform]=0 [base]=1 [install]=2 [streams]=2
                 [package]=3 [signature]=3 [setup]=3 [run]=4 [app]=5)
violations=0
report() {
  echo "$1: includes \"$2\": $3"
  violations=$((violations + 1))
}

# FILE LINE TARGET for each project include ("dir/name.h") of the files given.
project_includes() {
  grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/' "$@" 2>/dev/null |
    sed -E 's/^([^:]*):([0-9]*):[^"]*"([^"]*)".*/\1:\2 \3/'
}

while read -r where target; do
  file="${where%%:*}"
  layer="${file#src/}"
  layer="${layer%%/*}"
  to="${target%%/*}"
  [ -n "${rank[$layer]+x}" ] || continue
  if [[ "$target" == platform/posix/* || "$target" == platform/win32/* ]]; then
    [ "$layer" = platform ] ||
      report "$where" "$target" "the platform layer's own implementation header"
  elif [ -z "${rank[$to]+x}" ]; then
    continue  # a generated or third-party header
  elif [ "$layer" = platform ] && [ "$to" != platform ]; then
    report "$where" "$target" "platform/ includes nothing outside itself"
  elif [ "$to" != "$layer" ] && [ "${rank[$to]}" -ge "${rank[$layer]}" ]; then
    report "$where" "$target" "$layer/ may include only the layers below it"
  fi
done < <(project_includes $(find src -name '*.h' -o -name '*.cpp' -o -name '*.in' | sort))

while read -r where target; do
  case "$target" in
    platform/posix/* | platform/win32/*)
      report "$where" "$target" "a tool uses the platform layer's public headers only" ;;
    app/*) report "$where" "$target" "a tool does not include the program's entry points" ;;
  esac
done < <(project_includes $(find tools -name '*.h' -o -name '*.cpp' | sort))

if [ "$violations" -gt 0 ]; then
  echo "$violations includes break the layers"
  exit 1
fi
echo "every include of src/ and tools/ points down"
