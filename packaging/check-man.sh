#!/bin/sh
# Renders every man page under DIR with groff, warnings on: any message on
# the way fails the check, so each page reads cleanly with `man`.
# Usage: check-man.sh GROFF DIR
set -u
groff=$1
dir=$2
status=0
for page in "$dir"/*.[158]; do
  out=$("$groff" -man -ww -z "$page" 2>&1)
  if [ -n "$out" ]; then
    echo "$page:"
    echo "$out"
    status=1
  fi
done
exit $status
