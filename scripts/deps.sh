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

# What the fuzz build needs besides: clang and its libFuzzer runtime.
zeb7_fuzz_runtime() {
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a 2>/dev/null | head -n1
}
zeb7_install_fuzz_deps() {
  zeb7_install_deps
  command -v clang++ >/dev/null && [ -n "$(zeb7_fuzz_runtime)" ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing clang and its libFuzzer runtime ..." >&2
  $sudo apt-get update -qq
  command -v clang++ >/dev/null || DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq clang
  # The runtime comes apart from clang on newer Debian releases, versioned alike.
  local ver
  ver=$(clang++ --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n1)
  [ -n "$(zeb7_fuzz_runtime)" ] ||
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "libclang-rt-$ver-dev"
}
