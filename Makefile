# Front door: every target installs the package sets it needs that are missing
# (tools/packages/*.txt, see tools/setup.sh), then builds with CMake presets.
.PHONY: all build debug run install package reproducible test test-release test-asan test-fuzz fuzz fuzz-built tests-built bench soak windows web web-serve web-bench clean

NPROC := $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
# How long `make fuzz` runs each libFuzzer target.
FUZZ_SECONDS ?= 60
WEB_PORT ?= 8000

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

# The game with its launcher, pictures, desktop entry, icons, metainfo and
# manual page under PREFIX; DESTDIR, when given, is put in front of it.
install: build
	@DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# dist/: the .deb, the Windows installer and the portable Windows zip.
package: build windows
	@tools/setup.sh package
	@cmake --build --preset release --target dist
	@cmake --build --preset windows --target dist

# The packages of HEAD built twice, in two clean clones in other folders, and
# compared (tools/reproducible.sh); a few minutes, so not part of `make test`.
reproducible:
	@tools/setup.sh build windows package
	@NPROC=$(NPROC) tools/reproducible.sh

# Every set, and the release build with its tests and benchmarks.
tests-built:
	@tools/setup.sh all
	@cmake --preset release -DBW_TESTS=ON >/dev/null
	@cmake --build --preset release -j $(NPROC)

# Every test twice, the release build, then under AddressSanitizer + UBSan;
# and each fuzz target for a few seconds, so that they keep building and
# running.
test: test-release test-asan test-fuzz

# The Wine tests run build-windows/brindlewick.exe, the package tests what
# `make package` wrote and the browser tests the page in build-web/, so all
# three are made first (the public-API suites Wine runs are cross-built with
# the tests). Tests in a real X server, in Wine or of the packages run apart, and those in a browser in a pass of their own, two at a time and
# once each: they wait for what they need (a window, a frame, the focus),
# never a fixed time.
test-release: tests-built windows package web
	@ctest --preset release --label-exclude "window|wine|wine-api|package|browser"
	@ctest --preset release --label-regex "window|wine|wine-api|package" --label-exclude browser --parallel 2
	@ctest --preset release --label-regex browser --parallel 2

test-asan: tests-built
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(NPROC)
	@ctest --preset asan

test-fuzz: fuzz-built
	@tools/fuzz.sh build-fuzz 5

# The libFuzzer targets (tests/fuzz/), built with clang, each run FUZZ_SECONDS
# from its seeds; prints fuzz-execs and fuzz-findings, and fails on a finding.
fuzz: fuzz-built
	@tools/fuzz.sh build-fuzz $(FUZZ_SECONDS)

fuzz-built:
	@tools/setup.sh build test
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(NPROC)

# The native Windows program, cross-built with mingw-w64, with its pictures beside it.
windows:
	@tools/setup.sh build windows
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(NPROC)
	@cp assets/background.jpg assets/lamp.png build-windows/

# The browser build: build-web/ gets the page (index.html, brindlewick.js and
# .wasm, the two pictures, fonts/). Its libraries are built once from Debian's
# source packages into build-web/deps/, keyed by their versions (tools/web/deps.sh).
web:
	@tools/setup.sh build web
	@tools/web/deps.sh build-web >/dev/null
	@cmake --preset web >/dev/null
	@cmake --build --preset web -j $(NPROC)

web-serve: web
	@tools/web/serve.sh build-web $(WEB_PORT)

# The browser figures alone (make bench prints them too).
web-bench: tests-built web
	@cmake --build --preset release --target bench_web -j $(NPROC)
	@build/bench/bench_web build-web build/tests/web/driver.mjs

# Ten-minute memory soaks and hundreds of runs of the real-window tests
# (tools/soak.sh says which); about ten minutes.
soak: tests-built
	@tools/soak.sh build

bench: tests-built web
	@cmake --build --preset release --target benchmarks -j $(NPROC)
	@bench/run.sh build

clean:
	rm -rf build build-debug build-asan build-windows build-fuzz build-web dist
