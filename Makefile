# Entry points. `make demo` and `make test` are self-sufficient on a fresh Debian 12 machine:
# they install what is missing, then build what is stale.
SHELL := /bin/bash
ROOT := $(CURDIR)
B := $(ROOT)/build
JOBS ?= $(shell nproc)
GEN := -G Ninja
CMAKE_COMMON := -DCMAKE_BUILD_TYPE=RelWithDebInfo
CMAKE_WIN := -DCMAKE_BUILD_TYPE=Release "-DCMAKE_EXE_LINKER_FLAGS=-s -Wl,--no-insert-timestamp" "-DCMAKE_SHARED_LINKER_FLAGS=-s -Wl,--no-insert-timestamp"

.PHONY: all bootstrap settings board host asan tsan fuzz win64 win32 build test demo dist bench clean

all: build

bootstrap:
	@bash tools/bootstrap.sh

settings: bootstrap
	@node tools/settings.mjs >/dev/null

# libFuzzer targets, built with clang, ASan and UBSan.
fuzz: bootstrap
	@cmake -S . -B $(B)/fuzz $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DTAVRIN_SANITIZE=ON -DTAVRIN_FUZZ=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
	@cmake --build $(B)/fuzz -j $(JOBS) --target plugin_fuzz_request

# The board document, rebuilt when its sources, the release or the settings change.
board: settings
	@node board/build.mjs --settings "$$(node tools/settings.mjs)" --out $(B)/board/Tavrin.html

host: bootstrap
	@cmake -S . -B $(B)/host $(GEN) $(CMAKE_COMMON) >/dev/null
	@cmake --build $(B)/host -j $(JOBS)

asan: bootstrap
	@cmake -S . -B $(B)/asan $(GEN) -DCMAKE_BUILD_TYPE=Debug -DTAVRIN_SANITIZE=ON >/dev/null
	@cmake --build $(B)/asan -j $(JOBS)

tsan: bootstrap
	@cmake -S . -B $(B)/tsan $(GEN) -DCMAKE_BUILD_TYPE=Debug -DTAVRIN_TSAN=ON >/dev/null
	@cmake --build $(B)/tsan -j $(JOBS)

win64: bootstrap settings
	@cmake -S . -B $(B)/win64 $(GEN) $(CMAKE_WIN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
	  -DTAVRIN_SETTINGS_FILE="$$(node tools/settings.mjs)" >/dev/null
	@cmake --build $(B)/win64 -j $(JOBS)

# The 32-bit build embeds the board and the 64-bit desktop window in the setup.
win32: bootstrap board win64 host
	@cmake -S . -B $(B)/win32 $(GEN) $(CMAKE_WIN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
	  -DTAVRIN_SETTINGS_FILE="$$(node tools/settings.mjs)" \
	  -DTAVRIN_BOARD_HTML=$(B)/board/Tavrin.html -DTAVRIN_DESKTOP_EXE=$(B)/win64/desktop/Tavrin.exe \
	  -DTAVRIN_NATIVE_BUILD=$(B)/host >/dev/null
	@cmake --build $(B)/win32 -j $(JOBS)

build: board host win64 win32

test: build asan tsan fuzz
	@bash tools/run-tests.sh

demo: build
	@bash tools/demo.sh

dist: build
	@rm -rf dist && mkdir -p dist
	@cp $(B)/win32/plugin/Tavrin.dll $(B)/board/Tavrin.html $(B)/win64/desktop/Tavrin.exe \
	  $(B)/win32/setup/Tavrin-Setup.exe dist/
	@cd dist && sha256sum Tavrin.dll Tavrin.html Tavrin.exe Tavrin-Setup.exe > SHA256SUMS
	@cd dist && file Tavrin.dll Tavrin.exe Tavrin-Setup.exe && cat SHA256SUMS
	@sh tools/check-dist.sh

bench: host
	@bash tools/run-bench.sh

clean:
	rm -rf $(B) dist
