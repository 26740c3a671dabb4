#!/usr/bin/env bash
# Builds ZEB-7 and runs it on a copy of the demo station, as the host would:
# once for every message under examples/station/messages, then UPDATE.
# Prints what the server appended to the host's import file, then the
# operator's view of the station (zeb-7-admin status).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
zeb7_install_deps
top=$(pwd)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(zeb-7 zeb-7-admin zeb7_packaging_files)
[ -f tools/7plus/CMakeLists.txt ] && targets+=(7plus)
cmake --build build -j"$(nproc)" --target "${targets[@]}" >/dev/null

station=$(mktemp -d "${TMPDIR:-/tmp}/zeb7-demo.XXXXXX")
cp -r examples/station/. "$station/"
cmake --install build --prefix "$station" >/dev/null
# The host keeps the 7plus program in its own directory.
[ -x "$station/bin/7plus" ] && cp "$station/bin/7plus" "$station/zeb/7plus"
# Installed under a prefix, zeb-7 reads PREFIX/etc/zeb-7/zeb-7.cfg.
sed "s|@ROOT@|$station|g" examples/station/zeb-7.cfg.in > "$station/etc/zeb-7/zeb-7.cfg"
sed -i "s|@ROOT@|$station|g" "$station/zeb/dirc.lst"
rm -f "$station/zeb-7.cfg.in"

cd "$station"
for msg in messages/*; do
  echo "== zeb-7 $msg - QQ0ZZZ"
  "$station/bin/zeb-7" "$station/$msg" - QQ0ZZZ </dev/null || true
done
echo "== zeb-7 UPDATE"
"$station/bin/zeb-7" UPDATE </dev/null || true
echo
echo "== zeb/mail.in (what the host takes in)"
cat "$station/zeb/mail.in" 2>/dev/null || echo "(empty)"
echo
echo "The demo station is in $station (trace: zeb/zeb-7.dbg)."
echo
echo "== zeb-7-admin status (the operator's view; try check, book, queue, log, offer)"
"$station/bin/zeb-7-admin" status
