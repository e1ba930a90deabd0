#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, once; a second run on a ready
# machine only checks and returns.
set -euo pipefail
cd "$(dirname "$0")/.."

need_pkgs=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

pkgs=(cmake g++ make pkg-config g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686
      binutils-mingw-w64-x86-64 wine wine32:i386 wine64 xvfb xauth chromium fonts-dejavu-core
      googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev file
      xxd openssl imagemagick wrk ninja-build lld llvm nlohmann-json3-dev
      libsqlite3-dev libssl-dev x11-xkb-utils nginx)
for p in "${pkgs[@]}"; do have "$p" || need_pkgs+=("$p"); done

# Node.js and npm come with the machine; Debian's are the fallback.
command -v node >/dev/null || need_pkgs+=(nodejs npm)

if [ ${#need_pkgs[@]} -gt 0 ]; then
  echo "bootstrap: installing ${need_pkgs[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${need_pkgs[@]}" >/dev/null
fi

# The board's tooling (esbuild, playwright-core), pinned by the lock file.
if [ ! -d board/node_modules ] || [ board/package-lock.json -nt board/node_modules/.stamp ]; then
  echo "bootstrap: installing the board's npm packages"
  (cd board && npm ci --no-audit --no-fund --loglevel=error && touch node_modules/.stamp)
fi
