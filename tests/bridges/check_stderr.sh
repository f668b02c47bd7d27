#!/usr/bin/env bash
# Runs a command and checks what it wrote to standard error:
#   check_stderr.sh <must contain> <must not contain (regex)> -- command...
# Exits with the command's status, or 1 when the check fails.
set -u
need=$1 forbid=$2
shift 3
err=$(mktemp)
"$@" 2> "$err"
rc=$?
cat "$err" >&2
if ! grep -qF -- "$need" "$err"; then echo "standard error lacks: $need"; rc=1; fi
if grep -qiE -- "$forbid" "$err"; then echo "standard error holds: $forbid"; rc=1; fi
rm -f "$err"
exit $rc
