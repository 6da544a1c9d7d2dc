# Thin wrapper over the CMake presets. Every target installs what is missing first.
JOBS ?= $(shell nproc)

.PHONY: all deps build play test bench check asan tsan format clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

play: build
	@./build/default/mirewind --content content play

test: build
	@ctest --preset default

bench: deps
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@scripts/run-bench build/bench

# The slower checks that CI runs after the test command: the suite under the sanitizers.
check: asan tsan

asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan

tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)
	@ctest --preset tsan --no-tests=ignore

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build
