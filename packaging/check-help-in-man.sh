#!/bin/sh
# Every option a program's own help lists must be named in a macro line of
# its man page (".B \-opt", ".BR check \fB\-\-quiet\fR", ...), where options
# and commands are described rather than mentioned in passing, so the page
# cannot fall behind the program.
# Usage: check-help-in-man.sh PROGRAM HELP-OPTION MAN-PAGE
set -u
program=$1
help=$2
page=$3
help_text=$("$program" "$help" 2>&1) || true
# Options are words starting with "-" or "--" after a blank, "[", "|" or the
# start of a line; "1-3" inside an example is not one.
options=$(printf '%s\n' "$help_text" |
  grep -oE '(^|[][ |(])--?[A-Za-z#][A-Za-z0-9#-]*' | sed 's/^[][ |(]*//' | sort -u)
if [ -z "$options" ]; then
  echo "no options found in: $program $help"
  exit 1
fi
missing=0
for opt in $options; do
  # roff writes the minus signs of options as "\-"; "-s" must not be found
  # inside "-sb".
  pattern="^\\..*$(printf '%s' "$opt" | sed 's/-/\\\\-/g')([^A-Za-z0-9#]|\$)"
  if ! grep -qE -- "$pattern" "$page"; then
    echo "$page does not describe $opt (listed by $program $help)"
    missing=1
  fi
done
exit $missing
