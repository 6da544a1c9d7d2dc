# Thin wrapper over the CMake presets. Every target installs what is missing first.
JOBS ?= $(shell nproc)

.PHONY: all deps build play test bench check asan tsan fuzz browser format clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

# Only the program and the bundles it serves, not the tests.
play: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset play -j $(JOBS)
	@./build/default/mirewind --content content play

test: build
	@ctest --preset default

bench: deps
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@scripts/run-bench build/bench

# The slower checks that CI runs after the test command: the suite under the sanitizers, each
# fuzz target for a short while, and the page in a browser. One clang build (preset asan) serves both the suite under
# the address and undefined-behaviour sanitizers and the fuzz targets.
check: asan tsan fuzz browser

asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan

tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)
	@ctest --preset tsan --no-tests=ignore

# Builds the libFuzzer targets (clang, in build/asan) and runs each one for 30 seconds;
# scripts/run-fuzz 600 runs them longer.
fuzz: deps
	@JOBS=$(JOBS) scripts/run-fuzz 30

# The page of `play --web` in Debian's chromium, headless (web/play/tests/): the program, its
# bundles and the page are built first.
browser: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset play -j $(JOBS)
	@cd web/play && node --test --test-concurrency=1 tests/

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build
