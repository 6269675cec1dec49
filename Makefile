# The two commands of the README. Both run the set-up first, so a fresh Debian machine needs nothing else.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test setup build bench bench-window asan format lint clean install package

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
	@rm -rf $(BUILD) build-asan
