#!/usr/bin/env bash
# Proves the Debian packages on this computer (as root): builds them (scripts/package),
# checks them with lintian (no errors), desktop-file-validate, appstreamcli and man,
# installs them with apt, runs the installed programs (zeruba-export --version, a demo
# installation made by the installed zeruba-demo, one export from it, checked against the
# installed XML Schema), purges them and checks that none of their files is left.
#
#   tests/packaging/check.sh [BUILD]      (default build/, or $ZERUBA_BUILD_DIR)
#
# The installed programs run with the source tree hidden (a private mount namespace with an
# empty folder over it), so that they can only use what the packages installed.
# The Firebird engine's UDR folder is left as it was found: a module there before the check
# (the build's, installed by scripts/setup) is put back after the purge. A running server
# keeps the module it loaded; the server package is installed last and purged first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-${ZERUBA_BUILD_DIR:-$root/build}}"
readonly UDR_MODULE=/usr/lib/x86_64-linux-gnu/firebird/3.0/plugins/udr/libzeruba_files.so
readonly PACKAGES=(zeruba-rendo zeruba-rendo-server)

say() { echo "package check: $*"; }
fail() {
    echo "package check: FAILED: $*" >&2
    exit 1
}
[[ $EUID -eq 0 ]] || fail "must run as root (it installs and removes the packages)"

work="$(mktemp -d /tmp/zeruba-package-check.XXXXXX)"
chmod 0755 "$work"
saved_module=""
if [[ -e "$UDR_MODULE" ]]; then
    saved_module="$work/saved-udr-module"
    cp -p "$UDR_MODULE" "$saved_module"
fi
# True while dpkg holds anything of the packages (installed, unpacked, configuration files).
installed_any() {
    local p state
    for p in "${PACKAGES[@]}"; do
        state="$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" || continue
        if [[ -n "$state" && "$state" != not-installed ]]; then return 0; fi
    done
    return 1
}
restore() {
    local status=$?
    if installed_any; then
        env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "${PACKAGES[@]}" >/dev/null 2>&1 || true
    fi
    if [[ -n "$saved_module" ]]; then
        install -D -m 0644 "$saved_module" "$UDR_MODULE"
        cmp -s "$saved_module" "$UDR_MODULE" || echo "package check: could not restore $UDR_MODULE" >&2
    fi
    rm -rf "$work"
    exit "$status"
}
trap restore EXIT

# A package left by an interrupted check would hide what the install does.
if installed_any; then
    say "purging packages left installed by an earlier run"
    env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "${PACKAGES[@]}" >/dev/null
fi

start=$SECONDS
ZERUBA_BUILD_DIR="$build" "$root/scripts/package" "$work/packages" >/dev/null
say "packages built in $((SECONDS - start)) s"
desktop_deb="$(ls "$work"/packages/zeruba-rendo_*.deb)"
server_deb="$(ls "$work"/packages/zeruba-rendo-server_*.deb)"
for deb in "$desktop_deb" "$server_deb"; do
    say "$(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"
done

# lintian: errors fail the check; warnings are shown (README.md "Install" says which are
# left and why).
lintian_start=$SECONDS
lintian --fail-on error --display-level ">=warning" "$desktop_deb" "$server_deb" ||
    fail "lintian reports errors"
say "lintian passed in $((SECONDS - lintian_start)) s"

# What the desktop package holds, checked by the tools of its formats.
unpacked="$work/unpacked"
dpkg-deb -x "$desktop_deb" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"
for page in "$unpacked"/usr/share/man/man1/*.1.gz; do
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)" ||
        fail "man $(basename "$page"): $warnings"
    [[ -z "$warnings" ]] || fail "man $(basename "$page"): $warnings"
done

# Install the desktop package; the server package comes last, for as short a time as
# possible in the engine's folder.
install_start=$SECONDS
env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$desktop_deb" >/dev/null ||
    fail "apt-get install $desktop_deb"
say "installed zeruba-rendo in $((SECONDS - install_start)) s"

# The installed programs, with the source and build trees out of sight.
hidden() {
    unshare --mount --propagation private -- sh -c 'mount -t tmpfs -o size=1m,mode=0755 none "$0" && exec "$@"' \
        "$root" "$@"
}
hidden test ! -e "$root/README.md" || fail "the source tree cannot be hidden (unshare/mount)"
version="$(hidden /usr/bin/zeruba-export --version)" || fail "zeruba-export --version"
expected_version="$(dpkg-query -W -f='${Version}' zeruba-rendo)"
[[ "$(head -n 1 <<<"$version")" == "zeruba-export (zeruba-rendo) $expected_version" ]] ||
    fail "zeruba-export --version said: $version"
say "installed zeruba-export --version: $(tr '\n' ' ' <<<"$version")"

demo="$work/demo"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
hidden /usr/bin/zeruba-demo "$demo" >"$work/demo.log" 2>&1 || {
    cat "$work/demo.log" >&2
    fail "the installed zeruba-demo"
}
out="$work/minato.xml"
hidden env ZERUBA_OPERATOR_PASSWORD=kanri /usr/bin/zeruba-export --installation "$demo" --operator 10 --data 1 \
    --out "$out" </dev/null >"$work/export.log" 2>&1 || {
    cat "$work/export.log" >&2
    fail "the installed zeruba-export on the demo installation"
}
xmllint --noout --schema /usr/share/zeruba-rendo/HJ19.xsd "$out" 2>"$work/xmllint.log" || {
    cat "$work/xmllint.log" >&2
    fail "the exported file does not follow the installed XML Schema"
}
say "the installed programs made a demo installation and exported data set 1 ($(stat -c %s "$out") bytes)"

env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$server_deb" >/dev/null ||
    fail "apt-get install $server_deb"
dpkg -L "${PACKAGES[@]}" | sort -u >"$work/files"
dpkg-deb -x "$server_deb" "$work/server"
cmp -s "$work/server$UDR_MODULE" "$UDR_MODULE" || fail "the server package did not install $UDR_MODULE"
grep -qx "$UDR_MODULE" "$work/files" || fail "dpkg does not list $UDR_MODULE as the server package's"

# Purge, and nothing of the packages may be left: every file is gone, and every folder
# is gone unless another package owns it too.
purge_start=$SECONDS
env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "${PACKAGES[@]}" >/dev/null || fail "apt-get purge"
left=()
while IFS= read -r path; do
    [[ -e "$path" || -L "$path" ]] || continue
    if [[ -d "$path" && ! -L "$path" ]] && dpkg-query -S "$path" >/dev/null 2>&1; then
        continue
    fi
    left+=("$path")
done <"$work/files"
((${#left[@]} == 0)) || fail "left after purge: ${left[*]}"
! installed_any || fail "dpkg still holds the packages after the purge"
say "purged in $((SECONDS - purge_start)) s; nothing left of $(wc -l <"$work/files") paths"
say "passed in $((SECONDS - start)) s"
