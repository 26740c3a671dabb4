#!/usr/bin/env bash
# Builds the Debian package and tries it the way an operator would, without
# touching this machine's own system: the package goes into a scratch root
# (dpkg --root when run as root, else dpkg -x), its configuration is edited
# for a station inside that root, and the installed programs run there.
#
# What a message run leaves behind is compared byte for byte with the same
# run of the freshly built zeb-7 on a twin station; only the station's own
# directory and the time of day in acknowledgements (the two runs may
# straddle a minute) are masked.
#
# Usage: scripts/package-test.sh [BUILD_DIR]
# ZEB7_LINTIAN=install installs lintian when it is missing (about a minute).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
. scripts/deps.sh
zeb7_install_deps
zeb7_install_package_deps
build=${1:-build}

keep=no
fail() { echo "package test: FAILED: $*" >&2; keep=yes; exit 1; }
step() { echo; echo "== $*"; }

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
rm -f "$build"/zeb-7_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/zeb-7_*.deb)
built=$(cd "$build" && pwd)
has_admin=no
[ -x "$built/zeb-7-admin" ] && has_admin=yes

# A short scratch path: the station's directories go into the configuration,
# whose lines must stay under 80 characters.
work=$(mktemp -d /tmp/zeb7-pkg.XXXXXX)
trap '[ $keep = yes ] && echo "(the scratch files are kept in $work)" >&2 || rm -rf "$work"' EXIT
root=$work/root

step "package: $deb"
dpkg-deb -f "$deb" Package Version Architecture Depends
contents=$(dpkg-deb -c "$deb")
printf '%s\n' "$contents" | awk '{ $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }' |
  grep -v '/examples/station/.'
expected=(
  "./etc/zeb-7/zeb-7.cfg"
  "./usr/lib/zeb-7/zeb-7"
  "./usr/lib/zeb-7/zeb-7.cfg -> ../../../etc/zeb-7/zeb-7.cfg"
  "./usr/bin/zeb-7 -> ../lib/zeb-7/zeb-7"
  "./usr/bin/7plus"
  "./usr/share/man/man8/zeb-7.8.gz"
  "./usr/share/man/man5/zeb-7.cfg.5.gz"
  "./usr/share/man/man1/7plus.1.gz"
  "./usr/share/doc/zeb-7/copyright"
  "./usr/share/doc/zeb-7/README.md"
  "./usr/share/doc/zeb-7/7plus.md"
  "./usr/share/doc/zeb-7/examples/zeb-7.cfg"
  "./usr/share/doc/zeb-7/examples/station/zeb-7.cfg.in"
)
if [ $has_admin = yes ]; then
  expected+=("./usr/lib/zeb-7/zeb-7-admin" "./usr/bin/zeb-7-admin -> ../lib/zeb-7/zeb-7-admin"
             "./usr/share/man/man8/zeb-7-admin.8.gz")
fi
for entry in "${expected[@]}"; do
  printf '%s\n' "$contents" | grep -qF -- " $entry" || fail "the package lacks $entry"
done
[ "$(dpkg-deb -I "$deb" conffiles)" = "/etc/zeb-7/zeb-7.cfg" ] ||
  fail "/etc/zeb-7/zeb-7.cfg is not the package's conffile"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "the package does not depend on libc6"
version=$(dpkg-deb -f "$deb" Version)
head -1 packaging/changelog | grep -qF "zeb-7 ($version)" ||
  fail "packaging/changelog has no entry for $version on its first line"

step "install into the scratch root $root"
use_dpkg_root=no
if [ "$(id -u)" -eq 0 ]; then
  use_dpkg_root=yes
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
  touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
fi
# The scratch root has no libc6 of its own to satisfy the dependencies.
scratch_dpkg() {
  dpkg --root="$root" --log="$work/dpkg.log" --force-depends "$@" >"$work/dpkg.out" 2>&1 ||
    { cat "$work/dpkg.out"; fail "dpkg $*"; }
}
if [ $use_dpkg_root = yes ]; then
  scratch_dpkg -i "$deb"
else
  echo "(not root: dpkg -x; the conffile checks need dpkg --root and are skipped)"
  dpkg -x "$deb" "$root"
fi

step "zeb-7 F"
heap=$("$root/usr/bin/zeb-7" F)
echo "$heap"
[[ $heap =~ ^Heap\ free\ -\ [0-9]+\ K$ ]] || fail "zeb-7 F printed: $heap"

step "man pages"
for page in "$root"/usr/share/man/man*/*.gz; do
  warnings=$(zcat "$page" | groff -man -ww -z 2>&1) || true
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  if command -v man >/dev/null; then
    man -l "$page" 2>/dev/null | head -1
  fi
done

# The station: the example station's host files and offered files, laid out
# where the packaged configuration expects them, under a root.
make_station() {
  local at=$1 sevenplus=$2
  mkdir -p "$at/srv/zeb/capture" "$at/srv/zeb/files"
  cp -p examples/station/zeb/* "$at/srv/zeb/"
  cp -p examples/station/files/* "$at/srv/zeb/files/"
  sed -i "s|@ROOT@|$at/srv/zeb|g" "$at/srv/zeb/dirc.lst"
  ln -s "$sevenplus" "$at/srv/zeb/7plus"
}
# The operator's edit: the station's directories in place of /srv/zeb.
edit_config() {
  sed -i "s|/srv/zeb|$2/srv/zeb|g" "$1"
  awk 'length($0) >= 80 { print FILENAME ":" FNR " is too long: " $0; bad = 1 }
       END { exit bad }' "$1" || fail "choose a shorter scratch directory than $work"
}

step "a message run against the installed configuration"
cfg=$root/etc/zeb-7/zeb-7.cfg
edit_config "$cfg" "$root"
make_station "$root" "$root/usr/bin/7plus"
# The twin: the built programs, with the packaged configuration beside them.
twin=$work/twin
mkdir -p "$twin/prog"
cp "$built/zeb-7" "$twin/prog/zeb-7"
cp packaging/zeb-7.cfg "$twin/prog/zeb-7.cfg"
edit_config "$twin/prog/zeb-7.cfg" "$twin"
make_station "$twin" "$built/7plus"

run_both() {
  for side in root twin; do
    local at=$work/$side prog=$root/usr/bin/zeb-7
    [ $side = twin ] && prog=$twin/prog/zeb-7
    (cd "$at/srv/zeb" && "$prog" "$@" </dev/null >"$at/console" 2>&1) || true
    cat "$at/console" >>"$at/console.all"
  done
}
for msg in examples/station/messages/*; do
  echo "zeb-7 $(basename "$msg") - QQ0ZZZ"
  run_both "$top/$msg" - QQ0ZZZ
done
echo "zeb-7 UPDATE"
run_both UPDATE

# Notices name the station's directories, and acknowledgements the time.
normalized() {
  sed -E -e "s|$work/(root\|twin)/|STATION/|g" \
         -e 's/received at [0-9]{2}:[0-9]{2}z on .*/received at (time)/' "$1"
}
[ -s "$root/srv/zeb/mail.in" ] || fail "the installed zeb-7 wrote nothing to mail.in"
cmp <(normalized "$root/srv/zeb/mail.in") <(normalized "$twin/srv/zeb/mail.in") ||
  fail "mail.in differs from the built zeb-7's"
cmp <(normalized "$root/console.all") <(normalized "$twin/console.all") ||
  fail "the console output differs"
for f in ZEB-7.LOG request.lst received/logbook.txt; do
  [ -f "$twin/srv/zeb/$f" ] || fail "the built zeb-7 left no $f"
  cmp "$root/srv/zeb/$f" "$twin/srv/zeb/$f" || fail "$f differs from the built zeb-7's"
done
[ ! -e "$root/srv/zeb/zeb-7.dbg" ] || fail "the packaged configuration left the debug trace on"
echo "mail.in ($(wc -c <"$root/srv/zeb/mail.in") bytes), ZEB-7.LOG, request.lst and the" \
     "decoded file match the built zeb-7's"

step "cmake --install under a prefix"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
[ "$(readlink "$prefix/bin/zeb-7")" = ../lib/zeb-7/zeb-7 ] || fail "bin/zeb-7 is no link to lib"
[ "$(readlink "$prefix/lib/zeb-7/zeb-7.cfg")" = ../../etc/zeb-7/zeb-7.cfg ] ||
  fail "lib/zeb-7/zeb-7.cfg is no link to etc"
edit_config "$prefix/etc/zeb-7/zeb-7.cfg" "$prefix"
edited=$(cat "$prefix/etc/zeb-7/zeb-7.cfg")
cmake --install "$build" --prefix "$prefix" >/dev/null
[ "$(cat "$prefix/etc/zeb-7/zeb-7.cfg")" = "$edited" ] ||
  fail "installing again replaced the edited configuration"
# Without arguments zeb-7 reads its configuration, then shows the usage
# banner; a configuration it could not find would give the version message.
status=0
banner=$("$prefix/bin/zeb-7" </dev/null) || status=$?
[ $status -eq 1 ] && [[ $banner == "ZEB-7 Server for ZEB"* ]] ||
  fail "zeb-7 under the prefix did not read $prefix/etc/zeb-7/zeb-7.cfg: $banner"
echo "links in place, configuration read and kept"

if [ $has_admin = yes ]; then
  step "zeb-7-admin check"
  status=0
  "$root/usr/bin/zeb-7-admin" check || status=$?
  [ $status -lt 2 ] || fail "zeb-7-admin check found errors (exit $status)"
fi

if [ $use_dpkg_root = yes ]; then
  step "the edited configuration survives removal and reinstallation"
  edited=$(cat "$cfg")
  scratch_dpkg -r zeb-7
  [ ! -e "$root/usr/lib/zeb-7/zeb-7" ] || fail "dpkg -r left the program"
  [ "$(cat "$cfg")" = "$edited" ] || fail "dpkg -r did not keep the edited configuration"
  scratch_dpkg -i "$deb"
  [ "$(cat "$cfg")" = "$edited" ] || fail "reinstalling replaced the edited configuration"
  scratch_dpkg --purge zeb-7
  [ ! -e "$cfg" ] || fail "dpkg --purge left the configuration"
  echo "kept by dpkg -r and by reinstalling, removed by dpkg --purge"
fi

step "lintian"
if ! command -v lintian >/dev/null && [ "${ZEB7_LINTIAN:-}" = install ]; then
  zeb7_apt_install --no-install-recommends lintian
fi
if command -v lintian >/dev/null; then
  status=0
  report=$(lintian --fail-on error,warning "$deb" 2>&1) || status=$?
  printf '%s\n' "$report" | grep -v '^running with root' || true
  [ $status -eq 0 ] || fail "lintian"
  echo "no errors or warnings"
else
  echo "lintian is not installed: skipped (ZEB7_LINTIAN=install installs it)"
fi

echo
echo "package test: passed"
