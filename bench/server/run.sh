#!/usr/bin/env bash
# Runs the file server benchmarks against the built zeb-7.
# Usage: bench/server/run.sh   (BUILD=dir for another build directory)
set -euo pipefail
here=$(dirname "$0")
"$here/listing.sh"
"$here/queue.sh"
"$here/book.sh"
"$here/ack.sh"
