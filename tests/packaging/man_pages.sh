#!/usr/bin/env bash
# The manual pages against the programs: each page renders without a warning of man/groff,
# and names every option that the program's own --help lists (so that a new option
# without its page fails here).
#
#   man_pages.sh BIN MAN     BIN: the built programs; MAN: the pages as the build made them
set -euo pipefail
bin="$1"
man="$2"
failed=0
for program in zeruba-rendo zeruba-export zeruba-demo zeruba-caller; do
    page="$man/$program.1"
    if [[ ! -f "$page" ]]; then
        echo "$program: no manual page $page"
        failed=1
        continue
    fi
    if ! warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)" ||
        [[ -n "$warnings" ]]; then
        echo "$program: man warns: $warnings"
        failed=1
    fi
    # The wizard has no --help: its one option is --version.
    if [[ "$program" == zeruba-rendo ]]; then
        help="--version"
    else
        help="$(QT_QPA_PLATFORM=offscreen "$bin/$program" --help)"
    fi
    rendered="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null)"
    options="$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)"
    [[ -n "$options" ]] || {
        echo "$program: no options found in its --help"
        failed=1
    }
    for option in $options; do
        if ! grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$rendered"; then
            echo "$program: the manual page does not name $option"
            failed=1
        fi
    done
done
exit "$failed"
