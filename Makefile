# Front door: every target installs the package sets it needs that are missing
# (tools/packages/*.txt, see tools/setup.sh), then builds with CMake presets.
.PHONY: all build debug run test test-release test-asan tests-built bench windows clean

NPROC := $(shell nproc 2>/dev/null || echo 2)

all: build

# The game alone: only the build set, no test frameworks.
build:
	@tools/setup.sh build
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(NPROC)

debug:
	@tools/setup.sh build
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(NPROC)

run: build
	@if [ ! -x build/brindlewick ]; then \
		echo "The game is not built yet: build/brindlewick does not exist." >&2; exit 1; fi
	@cd assets && ../build/brindlewick

# Every set, and the release build with its tests and benchmarks.
tests-built:
	@tools/setup.sh all
	@cmake --preset release -DBW_TESTS=ON >/dev/null
	@cmake --build --preset release -j $(NPROC)

# Every test twice: the release build, then under AddressSanitizer + UBSan.
test: test-release test-asan

# The Wine tests run build-windows/brindlewick.exe, so it is built first.
# Tests in a real X server or Wine run apart, two at a time; one that fails is
# run again, up to three times in all, since a loaded machine can delay a
# window past any fixed expectation.
test-release: tests-built windows
	@ctest --preset release --label-exclude "window|wine"
	@ctest --preset release --label-regex "window|wine" --parallel 2 --repeat until-pass:3

test-asan: tests-built
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(NPROC)
	@ctest --preset asan

# The native Windows program, cross-built with mingw-w64, with its pictures beside it.
windows:
	@tools/setup.sh build windows
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(NPROC)
	@cp assets/background.jpg assets/lamp.png build-windows/

bench: tests-built
	@cmake --build --preset release --target benchmarks -j $(NPROC)
	@bench/run.sh build

clean:
	rm -rf build build-debug build-asan build-windows
