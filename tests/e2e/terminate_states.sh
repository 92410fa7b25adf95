#!/usr/bin/env bash
# End to end in real X windows (Xvfb) with the program's own Qt screens: a termination
# request (SIGTERM, SIGINT, SIGHUP) ends the program from each state it can wait in,
# within two seconds, through its normal close. States: the "already running" message
# of a refused copy, the AppInfo.ini message of a missing installation, the login
# screen, the wizard after a typed login, and the wizard's own question over it. Each
# run is started by a calling program; the test waits for the window of the state,
# sends the signal, and checks the exit code, the reply, that no logon record is left
# in the system database and that the intermediate file the caller named is untouched.
set -euo pipefail
bin="$1"

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
run_on_demo_in_x "$0" zeruba-e2e-term "$@"

work="$WORK"
sysdb="$ZERUBA_COMMON_APPDATA/Vorne/RODUZEDUVE/data/vnaccdef.fdb"
appinfo="$ZERUBA_COMMON_APPDATA/AppInfo.ini"
out="$work/old.xml"
printf '<?xml version="1.0" encoding="Shift_JIS"?>\n<old/>\n' > "$out"
outsum="$(sha256sum < "$out")"
fail=0
passed=0


# The id of the first visible window whose title matches, waiting up to 30 s.
wait_window() {
    local id
    for _ in $(seq 1 300); do
        id="$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1 || true)"
        if [[ -n "$id" ]]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Waits until no visible window has a matching title (up to 30 s).
wait_window_gone() {
    for _ in $(seq 1 300); do
        xdotool search --onlyvisible --name "$1" > /dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}

# The main window: the visible window of the program that is 771 pixels wide.
main_window() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$1" 2> /dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        if [[ "$WIDTH" == 771 ]]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}


log_in() {
    xdotool mousemove 512 384
    xdotool type --delay 30 "11"
    xdotool key Tab
    xdotool type --delay 30 "jimusho"
    xdotool key F12
}

# One run: state, signal, expected exit code, expected datagrams (lines, may be empty).
run_case() {
    local state="$1" sig="$2" code="$3" expected="$4"
    local caller wizard start took got problem=""
    : > "$work/caller.out"
    "$bin/zeruba-caller" --handle 4242 --message 1234 --function 5 "$out" > "$work/caller.out" &
    caller=$!
    for _ in $(seq 1 100); do
        grep -q "^STARTED" "$work/caller.out" && break
        sleep 0.05
    done
    wizard="$(awk '/^STARTED/ {print $2}' "$work/caller.out")"
    case "$state" in
        refused | "no installation")
            wait_window '^(情報|エラー)' > /dev/null || problem="no message box"
            ;;
        login)
            wait_window '^ログイン' > /dev/null || problem="no login screen"
            ;;
        wizard | question)
            wait_window '^ログイン' > /dev/null || problem="no login screen"
            log_in
            wait_window_gone '^ログイン' || problem="the login did not end"
            if [[ "$state" == question ]]; then
                local id
                id="$(main_window "$wizard")" || problem="no main window"
                eval "$(xdotool getwindowgeometry --shell "$id")"
                # The wizard's ｷｬﾝｾﾙ button asks whether to end the wizard.
                xdotool mousemove $((X + 720)) $((Y + 516)) click 1
                wait_window '^情報' > /dev/null || problem="no question"
            fi
            ;;
    esac
    start="$(date +%s%N)"
    kill "-$sig" "$wizard"
    for _ in $(seq 1 500); do
        ended "$wizard" && break
        sleep 0.01
    done
    took=$((($(date +%s%N) - start) / 1000000))
    wait "$caller" || true
    got="$(grep -v -E '^(STARTED|EXITED)' "$work/caller.out" || true)"
    if [[ -n "$problem" ]]; then
        echo "FAIL $state $sig: $problem"
        fail=1
    fi
    if ! ended "$wizard" || ((took > 2000)); then
        echo "FAIL $state $sig: still running ${took} ms after the signal"
        fail=1
    fi
    if ! grep -q "^EXITED $code\$" "$work/caller.out"; then
        echo "FAIL $state $sig: exit code, expected $code:"
        cat "$work/caller.out"
        fail=1
    fi
    if [[ "$got" != "$expected" ]]; then
        echo "FAIL $state $sig: the caller saw:"
        echo "$got"
        fail=1
    fi
    if [[ "$(sha256sum < "$out")" != "$outsum" ]]; then
        echo "FAIL $state $sig: the intermediate file changed"
        fail=1
    fi
    local logons
    logons="$(query 'SELECT COUNT(*) FROM LOGONUSERLIST;')"
    if [[ "$logons" != "0" ]]; then
        echo "FAIL $state $sig: $logons logon record(s) left behind"
        fail=1
    fi
    echo "[ timing ] $state, SIG$sig: ended $took ms after the signal"
    passed=$((passed + 1))
}

answered() {
    printf 'ENABLE 0\nFOREGROUND\nENABLE 1\nPOST 1234 5 %s' "$1"
}

mutexdir="$XDG_RUNTIME_DIR/zeruba-rendo/mutex"
mkdir -p -m 700 "$XDG_RUNTIME_DIR/zeruba-rendo" "$mutexdir"
for sig in TERM INT HUP; do
    # Another copy holds the program's lock: a refused copy answers nobody (exit 3).
    flock -o "$mutexdir/ZERUBA_RENDO" -c 'sleep 60' &
    holder=$!
    for _ in $(seq 1 100); do
        flock -n -o "$mutexdir/ZERUBA_RENDO" -c true 2> /dev/null || break
        sleep 0.05
    done
    run_case refused "$sig" 3 ""
    kill "$holder" 2> /dev/null || true
    wait "$holder" 2> /dev/null || true

    mv "$appinfo" "$appinfo.away"
    run_case "no installation" "$sig" 2 "$(answered 2)"
    mv "$appinfo.away" "$appinfo"

    run_case login "$sig" 1 "$(answered 1)"
    run_case wizard "$sig" 1 "$(answered 1)"
    run_case question "$sig" 1 "$(answered 1)"
done

settings="$(query 'SELECT COUNT(*) FROM SYSDEF WHERE OPCODE = 100000011;')"
if [[ "$settings" != "1" ]]; then
    echo "FAIL: the typed logins did not log in (operator settings rows: $settings)"
    fail=1
fi
if ((fail)); then exit 1; fi
echo "$passed runs passed"
