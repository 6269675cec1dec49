# The two commands of the README. Both run the set-up first, so a fresh Debian machine needs nothing else.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test setup build bench bench-window asan clang fuzz format lint clean install package

setup:
	@./scripts/setup

build: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@./$(BUILD)/bin/milkrun

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Installs into PREFIX (default /usr/local): bin/milkrun, share/milkrun/, the launcher entry.
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# A .deb in build/ (milkrun_VERSION_ARCH.deb), its dependencies worked out from what it links.
package: build
	@cd $(BUILD) && cpack -G DEB

bench: build
	@./$(BUILD)/bin/milkrun-bench

# Frame times in a real 1280x720 window (under xvfb-run when there is no display).
bench-window: build
	@./scripts/bench-window $(BUILD)/bin/milkrun

# The same code built with clang (warnings as errors there too) and its unit tests, plus the
# libFuzzer targets, each fuzzed for FUZZ_SECONDS (60) after replaying the inputs kept in
# tests/fuzz/regressions/.
CCACHE := $(shell command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
clang: setup
	@cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DMILKRUN_BENCH=OFF $(CCACHE) >/dev/null
	@cmake --build build-clang -j $(JOBS)
	@cd build-clang && ctest --output-on-failure -j $(JOBS) -E '^(scenario|faults|desktop|install|tsan)\.'

fuzz: clang
	@./scripts/fuzz build-clang

asan: setup
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DMILKRUN_SANITIZE=ON -DMILKRUN_BENCH=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ctest --output-on-failure -j $(JOBS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# The tree stays formatted and its includes point down the layers.
lint: setup
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
	@./scripts/check-includes

clean:
	@rm -rf $(BUILD) build-asan build-clang
