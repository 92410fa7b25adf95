# Shared by the end-to-end scripts (sourced, not run): waiting for a state with a
# deadline, the states the scripts wait for, and a query of the demo installation's
# system database. The scripts set $work (their work folder) and $sysdb.

# Called at the top of a script that runs on a virtual X display: unless the script is
# already there (its arguments end with --in-x), makes a work folder (removed at the end
# unless KEEP is set) with a demo installation in it, runs the script again inside
# with_xvfb.sh with "<bin> --in-x", and exits with its status. Inside, $WORK names the
# folder. prefix: the start of the work folder's name.
run_on_demo_in_x() {
    local script="$1" prefix="$2" bin="$3"
    if [[ "${4:-}" == --in-x ]]; then
        return 0
    fi
    local folder
    folder="$(mktemp -d "/tmp/$prefix-XXXXXX")"
    # shellcheck disable=SC2064 # the folder is fixed now
    trap "[[ -n \"\${KEEP:-}\" ]] || rm -rf '$folder'" EXIT
    export WORK="$folder"
    export XDG_RUNTIME_DIR="$folder/run"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export ZERUBA_COMMON_APPDATA="$folder/appdata"
    "$bin/zeruba-demo" "$ZERUBA_COMMON_APPDATA" > "$folder/demo.log"
    unset QT_QPA_PLATFORM ZERUBA_INTERACTION_LOG ZERUBA_INTERACTION_ANSWERS
    local status=0
    "$(dirname "$script")/with_xvfb.sh" "$script" "$bin" --in-x || status=$?
    exit "$status"
}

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
