#!/usr/bin/env bash
# Runs every libFuzzer program of a sanitizer build made with ZERUBA_FUZZ (fuzz_<name>
# in <build>/bin) for a number of seconds each, one after the other, starting from its
# seed corpus (fuzz/corpus/<name>/) and the inputs that once broke it
# (fuzz/regressions/<name>/). A crash, a sanitizer report, a leak, a hang or a broken
# property fails the run: the input is copied to fuzz/regressions/<name>/ of this tree
# and printed in base64; fixed and committed there, CTest's fuzz_replay.<name> replays it
# in every build.
# Usage: fuzz/run.sh <build folder> [seconds per target, default 60]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?usage: fuzz/run.sh <build folder> [seconds per target]}"
seconds="${2:-60}"

shopt -s nullglob
programs=("$build"/bin/fuzz_*)
if ((${#programs[@]} == 0)); then
    echo "fuzz: no fuzz targets in $build/bin (configure with -DZERUBA_FUZZ=ON)" >&2
    exit 1
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/zeruba-fuzz-run-XXXXXX")"
trap 'rm -rf "$work"' EXIT

failed=()
printf '%-16s %10s %8s %s\n' target runs seconds result
for program in "${programs[@]}"; do
    name="${program##*/fuzz_}"
    mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
    seeds=("$root/fuzz/corpus/$name")
    if [[ -d "$root/fuzz/regressions/$name" ]]; then seeds+=("$root/fuzz/regressions/$name"); fi
    log="$work/$name/log"
    start=$SECONDS
    result=ok
    # New inputs go to the first (scratch) corpus folder; the seeds in the tree stay as they are.
    if ! "$program" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/$name/artifacts/" "$work/$name/corpus" "${seeds[@]}" >"$log" 2>&1; then
        result=FAILED
    fi
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    printf '%-16s %10s %8s %s\n' "$name" "${runs:-?}" "$((SECONDS - start))" "$result"
    if [[ "$result" != ok ]]; then
        failed+=("$name")
        grep -v -E '^(#[0-9]+|INFO:|stat::)' "$log" | tail -60 >&2
        mkdir -p "$root/fuzz/regressions/$name"
        for artifact in "$work/$name/artifacts"/*; do
            cp "$artifact" "$root/fuzz/regressions/$name/"
            echo "fuzz: input kept as fuzz/regressions/$name/${artifact##*/}; base64:" >&2
            base64 "$artifact" | head -c 20000 >&2
        done
    fi
done
if ((${#failed[@]})); then
    echo "fuzz: failed: ${failed[*]}" >&2
    exit 1
fi
