#!/usr/bin/env bash
# install_missing stops at the first of its steps that fails, and fails, also where its caller has errexit off: in an
# if, before ||, or after set +e. Apt, dpkg and sudo are stand-ins here, which write down what they are asked, and so
# is the wait for another package manager.
source "$(dirname "$0")/../../scripts/common.sh"

stand_ins=$(mktemp -d)
trap 'rm -rf "$stand_ins"' EXIT
export asked=$stand_ins/asked
printf '#!/bin/sh\nexit 1\n' >"$stand_ins/dpkg-query" # nothing is installed
printf '#!/bin/sh\nexec "$@"\n' >"$stand_ins/sudo"
printf '#!/bin/sh\necho "apt-get $1" >>"$asked"\n[ "$1" != "$failing_apt" ]\n' >"$stand_ins/apt-get"
chmod +x "$stand_ins"/*
PATH=$stand_ins:$PATH

# The wait whose turn is failing_wait fails.
wait_for_apt() {
    echo wait >>"$asked"
    ((++waits != failing_wait))
}

# called HOW: how install_missing ended, called so.
called() {
    local status=0
    case $1 in
    "in an if") if install_missing varnel-absent; then status=0; else status=$?; fi ;;
    "before ||") install_missing varnel-absent || status=$? ;;
    "after set +e")
        set +e
        install_missing varnel-absent
        status=$?
        ;;
    esac
    echo "$status"
} 2>/dev/null

# Each case: what fails, the wait's turn or apt-get's command that fails, and what is asked in all.
cases=(
    "the wait before the update|1||wait"
    "the update|0|update|wait, apt-get update"
    "the wait before the install|2||wait, apt-get update, wait"
    "the install|0|install|wait, apt-get update, wait, apt-get install"
    "nothing|0||wait, apt-get update, wait, apt-get install"
)
failed=0
for each in "${cases[@]}"; do
    IFS='|' read -r what failing_wait failing_apt expected <<<"$each"
    export failing_apt
    for how in "in an if" "before ||" "after set +e"; do
        waits=0
        : >"$asked"
        status=$(called "$how")
        done_so=$(paste -sd , "$asked" | sed 's/,/, /g')
        should=$([[ $what == nothing ]] && echo succeeded || echo failed)
        did=$( ((status == 0)) && echo succeeded || echo failed)
        if [[ $done_so != "$expected" || $did != "$should" ]]; then
            echo "Called $how, where $what fails, install_missing asked: $done_so; and $did (status $status)."
            echo "  It should have asked: $expected; and $should."
            failed=$((failed + 1))
        fi
    done
done
echo "$((${#cases[@]} * 3 - failed)) passed, $failed failed"
exit "$((failed > 0))"
