#!/usr/bin/env bash
# Builds the fuzz preset (clang 14, libFuzzer, ASan + UBSan) and fuzzes each target for a while.
#
#   scripts/fuzz.sh [-t SECONDS] [-j JOBS] [TARGET...]     TARGET: content, prefs, script (all)
#
# Each target starts from its stored corpus (tests/fuzz/corpus/<target>, never written here) and
# grows a working corpus in build/fuzz/corpus/<target>. Inputs that fail land in
# build/fuzz/artifacts/<target>/; replay one with build/fuzz/tests/fuzz/fuzz-<target> FILE, and
# once it is fixed keep it in the stored corpus so ./test.sh replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
arena_ensure_packages "${ARENA_PACKAGES[@]}"

seconds=300
jobs=4
while getopts "t:j:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) sed -n '2,9p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(content prefs script)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc 2>/dev/null || echo 2)"

build=build/fuzz
# The content dictionary: JSON punctuation, the loader's own keys, every registered type and
# every described field or method name.
{
  for token in '{' '}' '[' ']' ':' ',' '"' 'true' 'false' 'null' '-1' '1e9' '0.5' '\u0000' \
    '"objects"' '"name"' '"tag"' '"layer"' '"active"' '"position"' '"rotation"' '"scale"' \
    '"components"' '"children"' '"template"' '"type"' '"enabled"' '"object"' '"component"' \
    '"method"' '"arg"' '"templates/fuzz.json"' '"assets/fuzz.json"' '"SceneObject"'; do
    printf '"%s"\n' "$(printf '%s' "$token" | sed 's/\\/\\\\/g; s/"/\\"/g')"
  done
  grep -rhoE '(Register|RegisterEnum)<[A-Za-z_:]+>\("[A-Za-z_]+"|\.(Field|Method)\("[A-Za-z_]+"' \
    engine game | sed -E 's/.*\("([A-Za-z_]+)"/"\\"\1\\""/' | sort -u
  find content -name '*.json' | sed -E 's|^content/(.*)$|"\\"\1\\""|'
} >"$build/content.dict"
# The content target's own mutator writes these names into the JSON it mutates.
export ARENA_FUZZ_DICT=$build/content.dict

export TMPDIR=${TMPDIR:-/dev/shm}
[ -w "$TMPDIR" ] || export TMPDIR=/tmp
status=0
for target in "${targets[@]}"; do
  case $target in
    # Large enough for the nesting and sizes that once took the loader's stack and memory.
    content) extra=(-dict="$build/content.dict" -max_len=524288) ;;
    prefs) extra=(-max_len=16384) ;;
    script) extra=(-max_len=2048) ;;
    *) echo "unknown target '$target' (content, prefs, script)" >&2; exit 2 ;;
  esac
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  echo "== fuzzing $target for ${seconds}s with $jobs jobs" >&2
  "$build/tests/fuzz/fuzz-$target" "${extra[@]}" -max_total_time="$seconds" -fork="$jobs" \
    -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$artifacts/" "$corpus" "tests/fuzz/corpus/$target" \
    >"$build/fuzz-$target.log" 2>&1 || true
  tail -n 3 "$build/fuzz-$target.log" >&2
  found=$(find "$artifacts" -type f | wc -l)
  if [ "$found" -gt 0 ]; then
    echo "$target: $found failing inputs in $artifacts" >&2
    status=1
  fi
done
exit $status
