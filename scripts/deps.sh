#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building ZEB-7 and its tests
# (sourced by the demo and test scripts; does nothing when all is there).

# Installs the packages named, if any, with sudo when not root.
zeb7_apt_install() {
  [ $# -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing $* ..." >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$@"
}

zeb7_install_deps() {
  local need=()
  command -v g++ >/dev/null || need+=(g++)
  command -v cmake >/dev/null || need+=(cmake)
  command -v make >/dev/null || need+=(make)
  [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  zeb7_apt_install "${need[@]}"
}

# What building and checking the Debian package needs beyond the build:
# dpkg-shlibdeps (dpkg-dev) and file for the dependencies, groff for the man
# pages.
zeb7_install_package_deps() {
  local need=()
  command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
  command -v file >/dev/null || need+=(file)
  command -v groff >/dev/null || need+=(groff-base)
  command -v gzip >/dev/null || need+=(gzip)
  zeb7_apt_install "${need[@]}"
}
