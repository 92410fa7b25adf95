#!/usr/bin/env bash
# End to end in a real X window (Xvfb): a calling program starts the wizard, the
# operator types code and password into the login screen, the wizard comes up, the
# caller closes it from outside; the caller is answered once with code 1, the
# operator's settings row was made by the login, and no logon record is left.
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

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    set -euo pipefail
    "'"$bin"'/zeruba-caller" --handle 4242 --message 1234 --function 5 "'"$work"'/out.xml" > "'"$work"'/caller.out" &
    caller=$!
    for i in $(seq 1 100); do
        grep -q "^STARTED" "'"$work"'/caller.out" 2>/dev/null && break
        sleep 0.1
    done
    wizard=$(awk "/^STARTED/ {print \$2}" "'"$work"'/caller.out")
    # The login screen takes the keyboard: without a window manager the pointer decides
    # which window gets the keys, so it rests on the centred login screen.
    sleep 4
    xdotool mousemove 512 384
    xdotool type --delay 50 "11"
    xdotool key Tab
    xdotool type --delay 50 "jimusho"
    xdotool key F12
    sleep 6
    import -window root "'"$work"'/after-login.png" || true
    kill -TERM "$wizard"
    wait "$caller" || true
'
cat "$work/caller.out"
fail=0
expected=$'ENABLE 0\nFOREGROUND\nENABLE 1\nPOST 1234 5 1'
got="$(grep -v -E '^(STARTED|EXITED)' "$work/caller.out")"
if [[ "$got" != "$expected" ]]; then
    echo "FAIL: the caller saw:"; echo "$got"; fail=1
fi
if [[ -s "$work/ui.log" ]]; then
    echo "FAIL: messages were shown:"; cat "$work/ui.log"; fail=1
fi
query() {
    printf 'SET HEADING OFF;\n%s\n' "$1" | isql-fb -q -user VORNE -password lodrix "$sysdb" | tr -d ' \n'
}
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
