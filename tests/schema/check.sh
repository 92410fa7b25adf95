#!/usr/bin/env bash
# Builds system and data databases from db/schema with isql-fb on the embedded
# engine and runs the statements and checks of this folder against them:
#   - every script through isql as written, and once more cut into statements
#     by the terminator convention of db/schema/README.md;
#   - the program's statements on the system database, on a current data
#     database and on one without the optional columns;
#   - the behaviour of the procedures and constraints.
# Scripts are UTF-8 files; they reach the server as Shift_JIS (code page 932)
# over a SJIS_0208 attachment, as the program sends them.
# Exit status 0 when everything ran; otherwise the failing statement's output.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
schema=$(cd "$here/../../db/schema" && pwd)
isql=${ISQL:-isql-fb}
command -v "$isql" >/dev/null || { echo "check.sh: $isql not found" >&2; exit 2; }
command -v iconv >/dev/null || { echo "check.sh: iconv not found" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zeruba-schema-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The embedded engine needs a lock folder of its own; the databases are private.
export FIREBIRD_LOCK="$work/lock"
mkdir -p "$FIREBIRD_LOCK"

fail() {
    echo "FAILED: $1" >&2
    # The error and what led to it: from the last failed statement on.
    if [[ -f $work/out.txt ]]; then
        iconv -f CP932 -t UTF-8 -c "$work/out.txt" \
            | awk '/Statement failed/ { n = 0 } { line[++n] = $0 } END { for (i = 1; i <= n && i <= 40; i++) print line[i] }' >&2
    fi
    exit 1
}

# Cuts a script into statements by the terminator convention and writes them
# back with "!!" as the only terminator: comment and blank lines between
# statements are dropped, "SET TERM x y" switches the terminator, and a
# statement ends at the first line (not a comment line) ending in the terminator.
split_statements() {
    awk '
        BEGIN { term = ";"; buf = ""; count = 0; print "SET TERM !! ;" }
        {
            line = $0
            sub(/[ \t\r]+$/, "", line)
            if (buf == "" && (line ~ /^[ \t]*$/ || line ~ /^[ \t]*--/)) next
            if (buf == "" && toupper(line) ~ /^SET TERM /) {
                split(line, part, /[ \t]+/)
                term = part[3]
                next
            }
            buf = buf line "\n"
            if (line !~ /^[ \t]*--/ && length(line) >= length(term) \
                && substr(line, length(line) - length(term) + 1) == term) {
                print substr(buf, 1, length(buf) - length(term) - 1)
                print "!!"
                buf = ""
                count++
            }
        }
        END {
            if (buf != "") { print "unterminated statement: " buf > "/dev/stderr"; exit 1 }
            if (count == 0) { print "no statements" > "/dev/stderr"; exit 1 }
        }' "$1"
}

create_db() {
    echo "CREATE DATABASE '$1' USER 'VORNE' DEFAULT CHARACTER SET SJIS_0208;" > "$work/create.sql"
    "$isql" -q -bail -i "$work/create.sql" > "$work/out.txt" 2>&1 || fail "create $1"
}

# run_sql DATABASE FILE [split]
run_sql() {
    local db=$1 file=$2 input=$work/in.sql
    if [[ ${3:-} == split ]]; then
        split_statements "$file" > "$work/split.sql" || fail "splitting $file"
        iconv -f UTF-8 -t CP932 "$work/split.sql" > "$input" || fail "converting $file"
    else
        iconv -f UTF-8 -t CP932 "$file" > "$input" || fail "converting $file"
    fi
    "$isql" -q -bail -ch SJIS_0208 -user VORNE -i "$input" "$db" > "$work/out.txt" 2>&1 \
        || fail "$(basename "$file") on $(basename "$db")${3:+ ($3)}"
    echo "ok   $(basename "$file") on $(basename "$db")${3:+ ($3)}"
}

prelude=$work/prelude.sql
echo "CREATE EXCEPTION CHECK_FAILED 'check failed';" > "$prelude"

# System database: the scripts as written, then the program's statements.
create_db "$work/system.fdb"
run_sql "$work/system.fdb" "$schema/system.sql"
run_sql "$work/system.fdb" "$schema/system_eras.sql"
run_sql "$work/system.fdb" "$prelude"
run_sql "$work/system.fdb" "$here/system_statements.sql"

# System database cut into statements, then the procedure checks.
create_db "$work/system_split.fdb"
run_sql "$work/system_split.fdb" "$schema/system.sql" split
run_sql "$work/system_split.fdb" "$prelude"
run_sql "$work/system_split.fdb" "$here/system_procedures.sql"

# Current data database.
create_db "$work/data.fdb"
run_sql "$work/data.fdb" "$schema/data.sql"
run_sql "$work/data.fdb" "$schema/data_optional.sql"
run_sql "$work/data.fdb" "$prelude"
run_sql "$work/data.fdb" "$here/data_statements.sql"

# Data database without the optional columns, cut into statements.
create_db "$work/data_old.fdb"
run_sql "$work/data_old.fdb" "$schema/data.sql" split
run_sql "$work/data_old.fdb" "$prelude"
run_sql "$work/data_old.fdb" "$here/data_old_statements.sql"

# The optional script also applies on its own, cut into statements.
run_sql "$work/data_old.fdb" "$schema/data_optional.sql" split

echo "schema check passed"
