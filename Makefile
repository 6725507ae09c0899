# Front door: every target installs the package sets it needs that are missing
# (tools/packages/*.txt, see tools/setup.sh), then builds with CMake presets.
.PHONY: all build debug run install uninstall package reproducible test test-release test-asan test-fuzz fuzz fuzz-built tests-built bench soak windows web web-serve web-bench clean

NPROC := $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
# How long `make fuzz` runs each libFuzzer target.
FUZZ_SECONDS ?= 60
WEB_PORT ?= 8000
# Where each `make install` records what it wrote, for `make uninstall`.
BW_MANIFEST_DIR ?= build/installed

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

# What `make install` wrote there with the same PREFIX and DESTDIR, and only
# that: folders it made go too when they are left empty.
uninstall:
	@DESTDIR="$(DESTDIR)" cmake -DPREFIX="$(PREFIX)" -DMANIFEST_DIR="$(BW_MANIFEST_DIR)" -P packaging/uninstall.cmake

# dist/: the .deb, the Windows installer, the portable Windows zip and the
# site's zip, each the same bytes for the same sources (SOURCE_DATE_EPOCH
# dates the web zip's files when it is set).
package: build windows web
	@tools/setup.sh package
	@cmake --build --preset release --target dist
	@cmake --build --preset windows --target dist
	@cmake --build --preset web --target dist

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

# Labels of the tests that need more than a headless build: those of
# LABELS_APART run in the labelled pass, two at a time, those of
# LABELS_OWN_PASS in a pass of their own. A new label joins one list.
LABELS_APART := window wayland wine wine-api package
LABELS_OWN_PASS := browser
empty :=
bar := $(empty)|$(empty)
apart := $(subst $(empty) $(empty),$(bar),$(strip $(LABELS_APART)))
own := $(subst $(empty) $(empty),$(bar),$(strip $(LABELS_OWN_PASS)))

# The three passes of the release build's tests. The Wine tests run
# build-windows/brindlewick.exe, the package tests what `make package` wrote
# and the browser tests the site in build-web/site/, so all three are made first
# (the public-API suites the wine-api tests run are cross-built with the tests).
# Those in a real X server or Wayland compositor, in Wine or of the packages
# run apart; those apart and those in a pass of their own run two at a time
# and once each: they wait for what they need (a window, a frame, the
# focus), never a fixed time.
RELEASE_PASS := ctest --preset release --label-exclude "$(apart)|$(own)"
LABELLED_PASS := ctest --preset release --label-regex "$(apart)" --label-exclude "$(own)" --parallel 2
OWN_PASS := ctest --preset release --label-regex "$(own)" --parallel 2

# Every test twice, the release build, then under AddressSanitizer + UBSan;
# and each fuzz target for a few seconds, so that they keep building and
# running. Each pass runs even after one has failed, says how it ended, and
# the run ends with a summary of them (tools/passes.sh).
test:
	@tools/passes.sh \
		'build!' '$(MAKE) -s tests-built windows package web' \
		release '$(RELEASE_PASS)' \
		labelled '$(LABELLED_PASS)' \
		'$(subst $(bar),+,$(own))' '$(OWN_PASS)' \
		asan '$(MAKE) -s test-asan' \
		fuzz '$(MAKE) -s test-fuzz'

test-release: tests-built windows package web
	@$(RELEASE_PASS)
	@$(LABELLED_PASS)
	@$(OWN_PASS)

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

# The browser build: build-web/site/ gets the site, exactly what a static host
# serves (index.html, brindlewick.js and .wasm, the two pictures, fonts/, the
# manifest, its icons and the service worker). Its libraries are built once
# from Debian's source packages into build-web/deps/, keyed by their versions
# (tools/web/deps.sh).
web:
	@tools/setup.sh build web
	@tools/web/deps.sh build-web >/dev/null
	@cmake --preset web >/dev/null
	@cmake --build --preset web -j $(NPROC)

# Serves build-web/site/ alone on 127.0.0.1:WEB_PORT, gzipped as a host should.
web-serve: web
	@tools/web/serve.sh build-web/site $(WEB_PORT)

# The browser figures alone (make bench prints them too).
web-bench: tests-built web
	@cmake --build --preset release --target bench_web -j $(NPROC)
	@build/bench/bench_web build-web/site build/tests/web/driver.mjs

# Ten-minute memory soaks and hundreds of runs of the real-window tests
# (tools/soak.sh says which); about ten minutes.
soak: tests-built
	@tools/soak.sh build

bench: tests-built web
	@cmake --build --preset release --target benchmarks -j $(NPROC)
	@bench/run.sh build

clean:
	rm -rf build build-debug build-asan build-windows build-fuzz build-web dist
