# Front door: every target installs what is missing, then builds with CMake presets.
.PHONY: all setup build debug run test test-release test-asan bench windows clean

NPROC := $(shell nproc 2>/dev/null || echo 2)

all: build

setup:
	@tools/setup.sh

build: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(NPROC)

debug: setup
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(NPROC)

run: build
	@if [ ! -x build/brindlewick ]; then \
		echo "The game is not built yet: build/brindlewick does not exist." >&2; exit 1; fi
	@cd assets && ../build/brindlewick

# Every test twice: the release build, then under AddressSanitizer + UBSan.
test: test-release test-asan

# The Wine tests run build-windows/brindlewick.exe, so it is built first.
# Tests in a real X server or Wine run apart, two at a time; one that fails is
# run again, up to three times in all, since a loaded machine can delay a
# window past any fixed expectation.
test-release: build windows
	@ctest --preset release --label-exclude "window|wine"
	@ctest --preset release --label-regex "window|wine" --parallel 2 --repeat until-pass:3

test-asan: setup
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(NPROC)
	@ctest --preset asan

# The native Windows program, cross-built with mingw-w64, with its pictures beside it.
windows: setup
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(NPROC)
	@cp assets/background.jpg assets/lamp.png build-windows/

bench: build
	@cmake --build --preset release --target benchmarks -j $(NPROC)
	@bench/run.sh build

clean:
	rm -rf build build-debug build-asan build-windows
