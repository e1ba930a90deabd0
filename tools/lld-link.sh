#!/bin/sh
# Link driver for the 32-bit Windows targets whose host boundary is compiled in the
# Microsoft C++ ABI: CMake hands over its g++ link line, and it runs with clang and lld in
# MinGW mode instead (GNU ld cannot take the Microsoft objects' export directives). The
# rest is the same mingw-w64 toolchain: its libraries, its libstdc++, linked statically.
#   lld-link.sh g++-command link-arguments...
set -eu
gcc=$1
shift
libdir=$(dirname "$("$gcc" -print-libgcc-file-name)")
exec clang --target=i686-w64-mingw32 -fuse-ld=lld -L"$libdir" -static-libgcc -static "$@" -lstdc++ -lwinpthread
