# Shared by the end-to-end scripts (sourced, not run): waiting for a state with a
# deadline, the states the scripts wait for, and a query of the demo installation's
# system database. The scripts set $work (their work folder) and $sysdb.

# Runs a check every 0.1 s until it succeeds; fails, naming what did not happen, when
# the deadline (seconds) passes first.
wait_for() {
    local seconds="$1" what="$2"
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        if ((SECONDS >= deadline)); then
            echo "FAIL: $what did not happen within $seconds s" >&2
            return 1
        fi
        sleep 0.1
    done
}

# A line the caller printed: a datagram the wizard sent it, or its own STARTED/EXITED.
caller_printed() { grep -q "^$1" "$work/caller.out" 2> /dev/null; }

# Whether a process has ended (gone, or a zombie its parent has not collected yet).
ended() {
    [[ ! -e "/proc/$1/stat" ]] && return 0
    local state
    state="$(sed -e 's/^.*) //' "/proc/$1/stat" 2> /dev/null | cut -d' ' -f1)"
    [[ -z "$state" || "$state" == Z ]]
}

# One value of the system database, blanks and line breaks removed.
query() {
    printf 'SET HEADING OFF;\n%s\n' "$1" | isql-fb -q -user VORNE -password lodrix "$sysdb" | tr -d ' \n'
}
