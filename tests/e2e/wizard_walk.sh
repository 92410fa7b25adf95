#!/usr/bin/env bash
# End to end in a real X window (Xvfb): the real program, started by a calling program
# and stand-alone, walked with typed keys and clicks on its buttons. The caller road:
# log in, page 1, the data page refuses Next without data (the warning), the data
# selection button launches the data selection screen, F12 chooses the first demo
# company, Next shows the summary, 完了(&F) writes the file, which validates against the
# schema, and the caller receives result code 0. The stand-alone road: log in, Next and
# Back between the pages, ｷｬﾝｾﾙ ends it with status 1. Every step waits for a state (a
# page the program reports, a window line, a message line, a datagram, a process end)
# with a deadline. Pictures of the pages go to $ZERUBA_SCREENSHOT_DIR when it is set.
set -euo pipefail
bin="$1"

if [[ "${2:-}" != --in-x ]]; then
    work="$(mktemp -d /tmp/zeruba-e2e-walk-XXXXXX)"
    trap '[[ -n "${KEEP:-}" ]] || rm -rf "$work"' EXIT
    export WORK="$work"
    export XDG_RUNTIME_DIR="$work/run"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export ZERUBA_COMMON_APPDATA="$work/appdata"
    "$bin/zeruba-demo" "$ZERUBA_COMMON_APPDATA" > "$work/demo.log"
    unset QT_QPA_PLATFORM ZERUBA_INTERACTION_ANSWERS
    "$(dirname "$0")/with_xvfb.sh" "$0" "$bin" --in-x
    exit
fi

work="$WORK"
shots="${ZERUBA_SCREENSHOT_DIR:-}"
sysdb="$ZERUBA_COMMON_APPDATA/Vorne/RODUZEDUVE/data/vnaccdef.fdb"
schema="$(cd "$(dirname "$0")/../.." && pwd)/export/schema/HJ19.xsd"
export ZERUBA_INTERACTION_LOG="$work/ui.log"
fail=0
passed=0
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"

# The page the wizard reports as shown last.
page_is() { [[ "$(grep -P '^window\tpage' "$work/ui.log" 2> /dev/null | tail -n 1 | cut -f2)" == "$1" ]]; }
# The last line of the interaction log about a window says it is shown or hidden.
window_is() { [[ "$(grep -P "^window\t$1\t" "$work/ui.log" 2> /dev/null | tail -n 1 | cut -f3)" == "$2" ]]; }
# A window with this title was hidden.
title_hidden() { grep -q -P "^window\t[^\t]+\thidden\t$1\$" "$work/ui.log" 2> /dev/null; }
# A message line of the interaction log with this text.
message_logged() { grep -v -P '^window\t' "$work/ui.log" 2> /dev/null | grep -q -F "$1"; }
login_shown() { xdotool search --onlyvisible --name '^ログイン$' > /dev/null 2>&1; }
login_gone() { ! login_shown; }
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
has_main_window() { main_window "$1" > /dev/null; }
# A click at a point of the main window (its client coordinates).
click_at() {
    local id
    id="$(main_window "$1")"
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}
# The wizard's buttons (client coordinates of their centres).
next_button() { click_at "$1" 631 516; }
back_button() { click_at "$1" 554 516; }
cancel_button() { click_at "$1" 720 516; }
picture() {
    [[ -n "$shots" ]] || return 0
    import -window "$(main_window "$1")" "$shots/$2.png" || true
}
log_in() {
    wait_for 60 "the login screen" login_shown
    xdotool mousemove 512 384
    xdotool type --delay 30 "11"
    xdotool key Tab
    xdotool type --delay 30 "jimusho"
    xdotool key F12
    wait_for 60 "the end of the login screen" login_gone
}
check() {
    if [[ "$2" == "$3" ]]; then
        passed=$((passed + 1))
    else
        echo "FAIL: $1: expected [$3], got [$2]"
        fail=1
    fi
}

caller_road() {
    : > "$work/ui.log"
    "$bin/zeruba-caller" --handle 4242 --message 1234 --function 5 "$work/out.xml" > "$work/caller.out" &
    local caller=$!
    wait_for 30 "the start of the wizard" caller_printed STARTED
    local wizard
    wizard="$(awk '/^STARTED/ {print $2}' "$work/caller.out")"
    log_in
    wait_for 60 "the main window" has_main_window "$wizard"
    wait_for 30 "page 1" page_is page1
    picture "$wizard" caller-page1
    next_button "$wizard"
    wait_for 30 "page 2" page_is page2
    picture "$wizard" caller-page2
    # Next without a data choice: the warning (answered Ok), the page stays.
    next_button "$wizard"
    wait_for 30 "the no-data warning" message_logged "会計データの選択が行われていません。"
    page_is page2 || { echo "FAIL: the data page was left without data"; fail=1; }
    # The data selection button launches the data selection screen; F12 chooses its current
    # row, the first demo company, which the operator may open without a data password.
    click_at "$wizard" 120 82
    wait_for 30 "the data selection screen" window_is DataSentakuBox shown
    xdotool mousemove 512 384
    xdotool key F12
    wait_for 60 "the end of the data selection screen" window_is DataSentakuBox hidden
    # The data is attached again under the progress dialog "接続中"; once that is gone the
    # data page holds the chosen data.
    wait_for 60 "the end of the connecting dialog" title_hidden "接続中"
    # The file comes from the caller: Next leads to the summary, 完了(&F) writes the file.
    next_button "$wizard"
    wait_for 30 "the summary page" page_is page5
    picture "$wizard" caller-page5
    next_button "$wizard"
    wait_for 120 "the reply to the caller" caller_printed POST
    wait_for 60 "the end of the wizard" ended "$wizard"
    wait "$caller" || true
    check "caller datagrams" "$(grep -v -E '^(STARTED|EXITED)' "$work/caller.out" | tr '\n' '|')" \
        "ENABLE 0|FOREGROUND|ENABLE 1|POST 1234 5 0|"
    if xmllint --noout --schema "$schema" "$work/out.xml" 2> "$work/xmllint.out"; then
        passed=$((passed + 1))
    else
        echo "FAIL: the written file does not validate:"; cat "$work/xmllint.out"; fail=1
    fi
    check "pages of the caller road" "$(grep -P '^window\tpage' "$work/ui.log" | cut -f2 | tr '\n' ' ')" \
        "page1 page2 page5 "
}

stand_alone_road() {
    : > "$work/ui.log"
    "$bin/zeruba-rendo" > "$work/alone.out" 2>&1 &
    local wizard=$!
    log_in
    wait_for 60 "the main window" has_main_window "$wizard"
    wait_for 30 "page 1" page_is page1
    picture "$wizard" alone-page1
    next_button "$wizard"
    wait_for 30 "page 2" page_is page2
    back_button "$wizard"
    wait_for 30 "page 1 again" page_is page1
    # ｷｬﾝｾﾙ answered Yes: the program ends with result code 1 as its status.
    cancel_button "$wizard"
    wait_for 60 "the end of the stand-alone wizard" ended "$wizard"
    local status=0
    wait "$wizard" || status=$?
    check "stand-alone exit status" "$status" 1
    check "pages of the stand-alone road" "$(grep -P '^window\tpage' "$work/ui.log" | cut -f2 | tr '\n' ' ')" \
        "page1 page2 page1 "
}

caller_road || fail=1
stand_alone_road || fail=1
check "logon records left" "$(query 'SELECT COUNT(*) FROM LOGONUSERLIST;')" "0"
if ((fail)); then
    echo "ui log:"
    cat "$work/ui.log" || true
    exit 1
fi
echo "$passed passed, 0 failed"
