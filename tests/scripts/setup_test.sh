#!/usr/bin/env bash
# scripts/setup.sh run as a normal user: on a machine that has every package it must neither ask for
# root nor fail; when a package is missing it must ask for root (through sudo) to install it.
# dpkg-query and sudo are stand-ins, so the test never installs anything.
#   setup_test.sh PATH/TO/setup.sh
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
# A copy that the normal user can read wherever the checkout lies.
setup=$work/setup.sh
install -m 644 "$1" "$setup"
mkdir -m 777 "$work/log"
mkdir "$work/provisioned" "$work/lacking"
for bin in "$work/provisioned" "$work/lacking"; do
    printf '#!/bin/sh\necho "$*" >> %q/log/sudo\n' "$work" > "$bin/sudo"
done
printf '#!/bin/sh\nprintf "ii "\n' > "$work/provisioned/dpkg-query"
printf '#!/bin/sh\nexit 1\n' > "$work/lacking/dpkg-query"
chmod 755 "$work"/*/*

# Runs setup.sh as a normal user with the stand-ins first on PATH.
as_user() {
    local bin=$1
    if [[ $EUID -eq 0 ]]; then
        setpriv --reuid=65534 --regid=65534 --clear-groups env PATH="$bin:$PATH" bash "$setup"
    else
        env PATH="$bin:$PATH" bash "$setup"
    fi
}

passed=0
failed=0
check() {
    if [[ $2 == yes ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $1" >&2
    fi
}

rm -f "$work/log/sudo"
output=$(as_user "$work/provisioned" 2>&1) && status=0 || status=$?
echo "$output"
check "a provisioned machine needs no root (exit $status)" "$([[ $status -eq 0 ]] && echo yes || echo no)"
check "a provisioned machine is not asked for sudo" "$([[ ! -e $work/log/sudo ]] && echo yes || echo no)"
check "a provisioned machine is told so" "$([[ $output == *"all packages already installed"* ]] && echo yes || echo no)"

rm -f "$work/log/sudo"
output=$(as_user "$work/lacking" 2>&1) && status=0 || status=$?
echo "$output"
check "missing packages are named" "$([[ $output == *"to install: build-essential"* ]] && echo yes || echo no)"
check "installing asks for root through sudo" \
    "$([[ -e $work/log/sudo && $(cat "$work/log/sudo") == *"bash $setup"* ]] && echo yes || echo no)"

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
