#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and ends the display afterwards.
# Xvfb picks a free display number itself (-displayfd), so that runs started at the same
# moment never race for one number. The screen size comes from XVFB_SCREEN
# (default 1024x768x24). The command's exit status is the script's.
# Usage: with_xvfb.sh <command> [arguments...]
set -euo pipefail
if (($# == 0)); then
    echo "usage: with_xvfb.sh <command> [arguments...]" >&2
    exit 2
fi
folder="$(mktemp -d "${TMPDIR:-/tmp}/zeruba-xvfb-XXXXXX")"
xvfb=""
finish() {
    if [[ -n "$xvfb" ]]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$folder"
}
trap finish EXIT
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp 3>"$folder/display" 2>"$folder/log" &
xvfb=$!
# Xvfb writes the number and a line break once the display accepts clients.
deadline=$((SECONDS + 30))
until [[ -s "$folder/display" && "$(tail -c 1 "$folder/display" | wc -l)" -eq 1 ]]; do
    if ! kill -0 "$xvfb" 2>/dev/null || ((SECONDS >= deadline)); then
        echo "with_xvfb: the virtual display did not start:" >&2
        cat "$folder/log" >&2
        exit 1
    fi
    sleep 0.05
done
DISPLAY=":$(tr -d '\n' < "$folder/display")" "$@"
