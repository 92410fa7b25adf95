#!/usr/bin/env bash
# End to end in a real X window (Xvfb): the real program, started by a calling program
# and stand-alone, walked with typed keys and clicks on its buttons and the data
# selection screen. Five roads:
# - a caller: the data page refuses Next without data, the first company opens, 完了(&F)
#   writes the caller's file (valid, and the batch tool's file for the same data) and the
#   caller receives 0;
# - a caller and a restricted operator: a company refused for its rights, another chosen
#   on the screen that comes back, a missing folder reported and nothing to write, each
#   time staying on the summary page; ｷｬﾝｾﾙ posts 1;
# - a caller: a company with an asset the export refuses; the run fails, the caller
#   receives 2 and its old file is untouched;
# - stand-alone: a company with a data password, a missing folder refused on the file
#   page, the file written with the success message, status 0;
# - stand-alone: Next and Back, ｷｬﾝｾﾙ ends it with status 1.
# Every step waits for a state (a page the program reports, a window line, a message
# line, a datagram, a process end) with a deadline; messages and the data password are
# answered through the program's scripted interaction. Pictures of the pages go to
# $ZERUBA_SCREENSHOT_DIR when it is set.
set -euo pipefail
bin="$1"

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
run_on_demo_in_x "$0" zeruba-e2e-walk "$@"

work="$WORK"
shots="${ZERUBA_SCREENSHOT_DIR:-}"
sysdb="$ZERUBA_COMMON_APPDATA/Vorne/RODUZEDUVE/data/vnaccdef.fdb"
schema="$(cd "$(dirname "$0")/../.." && pwd)/export/schema/HJ19.xsd"
export ZERUBA_INTERACTION_LOG="$work/ui.log"
fail=0
passed=0

# Each road starts with an empty interaction log; the one before is kept in ui-all.log.
road=""
new_road() {
    if [[ -n "$road" ]]; then
        { echo "== $road"; cat "$work/ui.log" 2> /dev/null || true; } >> "$work/ui-all.log"
    fi
    road="${FUNCNAME[1]}"
    : > "$work/ui.log"
}
# The page the wizard reports as shown last.
page_is() { [[ "$(grep -P '^window\tpage' "$work/ui.log" 2> /dev/null | tail -n 1 | cut -f2)" == "$1" ]]; }
# The last line of the interaction log about a window says it is shown or hidden.
window_is() { [[ "$(grep -P "^window\t$1\t" "$work/ui.log" 2> /dev/null | tail -n 1 | cut -f3)" == "$2" ]]; }
# A window with this title was hidden at least this many times.
title_hidden_times() {
    (($(grep -c -P "^window\t[^\t]+\thidden\t$2\$" "$work/ui.log" 2> /dev/null) >= $1))
}
# A message line of the interaction log with this text.
message_logged() { grep -v -P '^window\t' "$work/ui.log" 2> /dev/null | grep -q -F "$1"; }
login_shown() { xdotool search --onlyvisible --name '^ログイン$' > /dev/null 2>&1; }
login_gone() { ! login_shown; }
selection_screen_visible() { xdotool search --onlyvisible --name '^データ選択$' > /dev/null 2>&1; }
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
# Logs in as an operator of the demo installation (office staff 11 unless given).
log_in() {
    local code="${1:-11}" password="${2:-jimusho}"
    wait_for 60 "the login screen" login_shown
    xdotool mousemove 512 384
    xdotool type --delay 30 "$code"
    xdotool key Tab
    xdotool type --delay 30 "$password"
    xdotool key F12
    wait_for 60 "the end of the login screen" login_gone
}
# On the data selection screen (opened by the data page's button or again after a
# refused choice), chooses the data set on the given row of its list (0 = the first, the
# lowest number) with F12.
choose_row() {
    local row="$1"
    wait_for 30 "the data selection screen" window_is DataSentakuBox shown
    # Keys go to the window under the pointer (there is no window manager): the screen
    # must be on the display, not only shown to the program, before they are typed.
    wait_for 30 "the data selection screen on the display" selection_screen_visible
    xdotool mousemove 512 384
    xdotool key ctrl+Home
    local i
    for ((i = 0; i < row; i++)); do xdotool key Down; done
    xdotool key F12
    wait_for 60 "the end of the data selection screen" window_is DataSentakuBox hidden
}
check() {
    if [[ "$2" == "$3" ]]; then
        passed=$((passed + 1))
    else
        echo "FAIL: $1: expected [$3], got [$2]"
        fail=1
    fi
}

# Starts the wizard through the calling program for this file; sets $caller (the
# calling program's process) and $wizard (the wizard's).
start_by_caller() {
    "$bin/zeruba-caller" --handle 4242 --message 1234 --function 5 "$1" > "$work/caller.out" &
    caller=$!
    wait_for 30 "the start of the wizard" caller_printed STARTED
    wizard="$(awk '/^STARTED/ {print $2}' "$work/caller.out")"
}
# Logs in (operator and password, office staff when not given) and walks from page 1 to
# the data page; with a picture prefix, takes a picture of both pages.
to_data_page() {
    local prefix="${1:-}"
    log_in "${@:2}"
    wait_for 60 "the main window" has_main_window "$wizard"
    wait_for 30 "page 1" page_is page1
    [[ -z "$prefix" ]] || picture "$wizard" "$prefix-page1"
    next_button "$wizard"
    wait_for 30 "page 2" page_is page2
    [[ -z "$prefix" ]] || picture "$wizard" "$prefix-page2"
}

# The pages the wizard showed on this road, in order.
pages_shown() { grep -P '^window\tpage' "$work/ui.log" | cut -f2 | tr '\n' ' '; }
# The stand-alone wizard ends; its status is the expected one.
ends_with_status() {
    wait_for 60 "the end of the stand-alone wizard" ended "$wizard"
    local status=0
    wait "$wizard" || status=$?
    check "$1" "$status" "$2"
}
# The file validates against the schema of the intermediate file.
valid_file() {
    if xmllint --noout --schema "$schema" "$1" 2> "$work/xmllint.out"; then
        passed=$((passed + 1))
    else
        echo "FAIL: $1 does not validate:"; cat "$work/xmllint.out"; fail=1
    fi
}

caller_road() {
    new_road
    start_by_caller "$work/out.xml"
    to_data_page caller
    # Next without a data choice: the warning (answered Ok), the page stays.
    next_button "$wizard"
    wait_for 30 "the no-data warning" message_logged "会計データの選択が行われていません。"
    page_is page2 || { echo "FAIL: the data page was left without data"; fail=1; }
    # The data selection button launches the data selection screen; F12 chooses its current
    # row, the first demo company, which the operator may open without a data password.
    click_at "$wizard" 120 82
    choose_row 0
    # The data is attached again under the progress dialog "接続中"; once that is gone the
    # data page holds the chosen data.
    wait_for 60 "the end of the connecting dialog" title_hidden_times 1 "接続中"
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
    valid_file "$work/out.xml"
    # The same values as the batch tool's file for the same data; only the function
    # number the caller passed (5) differs from the batch tool's (1).
    ZERUBA_OPERATOR_PASSWORD=jimusho "$bin/zeruba-export" --operator 11 --data 1 --out "$work/batch-0001.xml" \
        < /dev/null > /dev/null
    if sed 's|<FUNCTIONID>5</FUNCTIONID>|<FUNCTIONID>1</FUNCTIONID>|' "$work/out.xml" | cmp - "$work/batch-0001.xml"; then
        passed=$((passed + 1))
    else
        echo "FAIL: the caller's file differs from the batch tool's for the same data"; fail=1
    fi
    check "pages of the caller road" "$(pages_shown)" \
        "page1 page2 page5 "
}

# The road of a restricted operator (12), started by a caller whose file lies in a
# folder that does not exist yet. The company on the second row is refused for missing
# branch rights, the question to choose again is answered Ok, the screen comes back and
# the company without assets (fourth row) opens. 完了(&F) reports the missing folder and
# the wizard stays on the summary page; with the folder made, 完了(&F) gives the
# information that there is nothing to write and the wizard stays again; ｷｬﾝｾﾙ then ends
# it and the caller receives result code 1. No file is written.
refused_then_empty_road() {
    new_road
    start_by_caller "$work/later/empty.xml"
    to_data_page "" 12 tanto
    click_at "$wizard" 120 82
    choose_row 1
    wait_for 60 "the refusal" message_logged "このデータを扱う権限が不足しています。"
    choose_row 3
    wait_for 60 "the end of the second connecting dialog" title_hidden_times 2 "接続中"
    next_button "$wizard"
    wait_for 30 "the summary page" page_is page5
    next_button "$wizard"
    wait_for 120 "the end of the first run" title_hidden_times 1 "連動データの作成中"
    wait_for 30 "the message of the missing folder" message_logged "中間ファイルのフォルダが見つかりません。"
    page_is page5 || { echo "FAIL: the summary page was left after the error"; fail=1; }
    mkdir "$work/later"
    next_button "$wizard"
    wait_for 120 "the end of the second run" title_hidden_times 2 "連動データの作成中"
    wait_for 30 "the information that nothing is registered" message_logged "対象の減価償却資産が登録されていません。"
    page_is page5 || { echo "FAIL: the summary page was left after the information"; fail=1; }
    picture "$wizard" caller-page5-nothing-to-write
    cancel_button "$wizard"
    wait_for 120 "the reply to the caller" caller_printed POST
    wait_for 60 "the end of the wizard" ended "$wizard"
    wait "$caller" || true
    check "the reply after the cancel" "$(grep -E '^POST' "$work/caller.out")" "POST 1234 5 1"
    check "files written without assets" "$(find "$work/later" -mindepth 1 | wc -l)" 0
    check "pages of the restricted operator's road" \
        "$(pages_shown)" "page1 page2 page5 "
}

# A caller's run that fails: the company on the fifth row has an asset without its
# acquisition date. 完了(&F) reports the asset's error and that the file could not be
# made, the wizard ends and the caller receives result code 2; the caller's old file is
# untouched.
failed_run_road() {
    new_road
    printf '<previous/>\n' > "$work/kept.xml"
    start_by_caller "$work/kept.xml"
    to_data_page "" 10 kanri
    click_at "$wizard" 120 82
    choose_row 4
    wait_for 60 "the end of the connecting dialog" title_hidden_times 1 "接続中"
    next_button "$wizard"
    wait_for 30 "the summary page" page_is page5
    next_button "$wizard"
    wait_for 120 "the reply to the caller" caller_printed POST
    wait_for 60 "the end of the wizard" ended "$wizard"
    wait "$caller" || true
    check "the reply after a failed run" "$(grep -E '^POST' "$work/caller.out")" "POST 1234 5 2"
    message_logged "取得年月が設定されていません。" || { echo "FAIL: the asset's error was not reported"; fail=1; }
    message_logged "中間ファイルの作成に失敗しました。" || { echo "FAIL: the failed run was not reported"; fail=1; }
    check "the caller's old file after a failed run" "$(cat "$work/kept.xml")" "<previous/>"
    check "temporary files beside the old one" "$(find "$work" -maxdepth 1 -name '.kept.xml*' | wc -l)" 0
}

# The stand-alone road to a file: the company with a data password (third row), the
# password answered; a file in a folder that does not exist is refused on page 4; with
# the name mended, 完了(&F) writes the file with the success message and the program
# ends with 0. The file is the batch tool's file for the same data, byte for byte.
stand_alone_file_road() {
    new_road
    ZERUBA_INTERACTION_ANSWERS="Aoba2020" "$bin/zeruba-rendo" > "$work/alone.out" 2>&1 &
    wizard=$!
    to_data_page
    click_at "$wizard" 120 82
    choose_row 2
    wait_for 60 "the data password box" message_logged "パスワードを入力して下さい。"
    wait_for 60 "the end of the connecting dialog" title_hidden_times 1 "接続中"
    picture "$wizard" alone-page2-chosen
    next_button "$wizard"
    wait_for 30 "page 4" page_is page4
    click_at "$wizard" 150 106
    xdotool key ctrl+a
    xdotool type --delay 10 "$work/missing/alone.xml"
    next_button "$wizard"
    wait_for 30 "the message of the missing folder" message_logged "中間ファイルのフォルダが見つかりません。"
    page_is page4 || { echo "FAIL: page 4 was left with a missing folder"; fail=1; }
    click_at "$wizard" 150 106
    xdotool key ctrl+a
    xdotool type --delay 10 "$work/alone.xml"
    picture "$wizard" alone-page4
    next_button "$wizard"
    wait_for 30 "the summary page" page_is page5
    picture "$wizard" alone-page5
    next_button "$wizard"
    wait_for 120 "the success message" message_logged "中間ファイルが作成されました。"
    ends_with_status "stand-alone exit status after the file" 0
    check "pages of the stand-alone file road" "$(pages_shown)" \
        "page1 page2 page4 page5 "
    valid_file "$work/alone.xml"
    ZERUBA_OPERATOR_PASSWORD=jimusho ZERUBA_DATA_PASSWORD=Aoba2020 \
        "$bin/zeruba-export" --operator 11 --data 3 --out "$work/batch.xml" < /dev/null > /dev/null
    if cmp "$work/alone.xml" "$work/batch.xml"; then
        passed=$((passed + 1))
    else
        echo "FAIL: the wizard's file differs from the batch tool's for the same data"; fail=1
    fi
}

stand_alone_road() {
    new_road
    "$bin/zeruba-rendo" > "$work/alone.out" 2>&1 &
    wizard=$!
    to_data_page alone
    back_button "$wizard"
    wait_for 30 "page 1 again" page_is page1
    # ｷｬﾝｾﾙ answered Yes: the program ends with result code 1 as its status.
    cancel_button "$wizard"
    ends_with_status "stand-alone exit status" 1
    check "pages of the stand-alone road" "$(pages_shown)" \
        "page1 page2 page1 "
}

caller_road || fail=1
refused_then_empty_road || fail=1
failed_run_road || fail=1
stand_alone_file_road || fail=1
stand_alone_road || fail=1
check "logon records left" "$(query 'SELECT COUNT(*) FROM LOGONUSERLIST;')" "0"
if ((fail)); then
    new_road
    echo "ui logs:"
    cat "$work/ui-all.log" || true
    exit 1
fi
echo "$passed passed, 0 failed"
