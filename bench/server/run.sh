#!/usr/bin/env bash
# Runs the file server benchmarks against the built zeb-7: the listing, the
# queue released whole and in part, the request book, /ack runs.
# Usage: bench/server/run.sh   (BUILD=dir for another build directory, REPS=n)
set -euo pipefail
here=$(dirname "$0")
"$here/listing.sh"
"$here/queue.sh"
"$here/queue.sh" 20000 2000
"$here/book.sh"
"$here/ack.sh"
