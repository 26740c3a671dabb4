#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building ZEB-7 and its tests
# (sourced by the demo and test scripts; does nothing when all is there).
zeb7_install_deps() {
  local need=()
  command -v g++ >/dev/null || need+=(g++)
  command -v cmake >/dev/null || need+=(cmake)
  command -v make >/dev/null || need+=(make)
  [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  [ ${#need[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing ${need[*]} ..." >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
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
