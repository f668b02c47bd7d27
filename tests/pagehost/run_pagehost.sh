#!/usr/bin/env bash
# run_pagehost.sh <program> <regex> [args...]: runs the page host, prints what
# it printed, and fails unless it exits 0 with output (taken as one line)
# matching the regex.
prog=$1 want=$2
shift 2
out=$("$prog" "$@")
rc=$?
printf '%s\n' "$out"
[ "$rc" = 0 ] || { echo "exit status $rc"; exit 1; }
printf '%s' "$out" | tr '\n' ' ' | grep -qE -- "$want" || { echo "output does not match: $want"; exit 1; }
