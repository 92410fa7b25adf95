#!/usr/bin/env bash
# End to end in a real X window (Xvfb): a calling program starts the wizard, the
# operator types code and password into the login screen, the wizard comes up, the
# caller closes it from outside; the caller is answered once with code 1, the
# operator's settings row was made by the login, and no logon record is left.
# Every step waits for the state it needs (a datagram the caller printed, a window
# shown or gone, a process ended), each with a deadline, never for a fixed time.
set -euo pipefail
bin="$1"
work="$(mktemp -d /tmp/zeruba-e2e-XXXXXX)"
trap '[[ -n "${KEEP:-}" ]] || rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export ZERUBA_COMMON_APPDATA="$work/appdata"
"$bin/zeruba-demo" "$ZERUBA_COMMON_APPDATA" > "$work/demo.log"
sysdb="$ZERUBA_COMMON_APPDATA/Vorne/RODUZEDUVE/data/vnaccdef.fdb"
export ZERUBA_INTERACTION_LOG="$work/ui.log"
unset QT_QPA_PLATFORM
export bin work
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"

login_window() { xdotool search --onlyvisible --name '^ログイン$' 2>/dev/null | head -1; }
login_shown() { [[ -n "$(login_window)" ]]; }
login_gone() { ! login_shown; }
# A window of the wizard process shown on the screen.
wizard_window_shown() { [[ -n "$(xdotool search --onlyvisible --pid "$wizard" 2>/dev/null)" ]]; }
running() { kill -0 "$1" 2>/dev/null; }

drive() {
    set -euo pipefail
    # A step that fails leaves no program behind on the display.
    trap 'kill -KILL ${wizard:-} ${caller:-} 2>/dev/null || true' EXIT
    "$bin/zeruba-caller" --handle 4242 --message 1234 --function 5 "$work/out.xml" > "$work/caller.out" &
    caller=$!
    wait_for 30 "the start of the wizard" caller_printed STARTED
    wizard=$(awk '/^STARTED/ {print $2}' "$work/caller.out")
    # The wizard disables its caller when it has read the argument, then shows the login screen.
    wait_for 60 "the datagram ENABLE 0" caller_printed "ENABLE 0"
    wait_for 60 "the login screen" login_shown
    # Without a window manager the pointer decides which window gets the keys: it rests
    # on the login screen.
    xdotool mousemove --window "$(login_window)" 40 40
    xdotool type --delay 50 "11"
    xdotool key Tab
    xdotool type --delay 50 "jimusho"
    xdotool key F12
    wait_for 60 "the end of the login screen" login_gone
    running "$wizard" || { echo "FAIL: the wizard ended at the login" >&2; return 1; }
    wizard_window_shown || { echo "FAIL: the wizard's window is not shown after the login" >&2; return 1; }
    import -window root "$work/after-login.png" || true
    kill -TERM "$wizard"
    wait_for 60 "the reply to the caller" caller_printed POST
    wait_for 60 "the end of the caller" ended "$caller"
    wait "$caller" || true
}

if ! "$(dirname "$0")/with_xvfb.sh" \
    bash -c "$(declare -f wait_for caller_printed login_window login_shown login_gone wizard_window_shown running ended drive); drive"; then
    echo "FAIL: the caller printed:"; cat "$work/caller.out" || true
    exit 1
fi
cat "$work/caller.out"
fail=0
expected=$'ENABLE 0\nFOREGROUND\nENABLE 1\nPOST 1234 5 1'
got="$(grep -v -E '^(STARTED|EXITED)' "$work/caller.out")"
if [[ "$got" != "$expected" ]]; then
    echo "FAIL: the caller saw:"; echo "$got"; fail=1
fi
# The interaction log also names each window as it shows and hides; anything else is a message.
if grep -qv $'^window\t' "$work/ui.log" 2>/dev/null; then
    echo "FAIL: messages were shown:"; cat "$work/ui.log"; fail=1
fi
settings="$(query 'SELECT COUNT(*) FROM SYSDEF WHERE OPCODE = 100000011;')"
if [[ "$settings" != "1" ]]; then
    echo "FAIL: the login did not make the operator's settings row (count $settings)"; fail=1
fi
logons="$(query 'SELECT COUNT(*) FROM LOGONUSERLIST;')"
if [[ "$logons" != "0" ]]; then
    echo "FAIL: $logons logon record(s) left behind"; fail=1
fi
if ((fail)); then exit 1; fi
echo "1 passed, 0 failed"
