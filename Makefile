# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Velmora: `make run` to play, `make test` to run every test, `make package`
# for the Debian package. The configurations are the presets of
# CMakePresets.json; BUILD and PACKAGE_BUILD choose their folders.
BUILD ?= build
PACKAGE_BUILD ?= build-package
CMAKE_FLAGS ?=
JOBS ?= 2

.PHONY: all deps test-deps package-deps configure build run test bench package clean

all: build

deps:
	@bash tools/install-deps.sh

test-deps:
	@bash tools/install-deps.sh --test

package-deps:
	@bash tools/install-deps.sh --package

# The game and the programs beside it, without the tests.
configure: deps
	@cmake --preset release -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target velmora
	@bash tools/run.sh $(BUILD)

test: test-deps
	@cmake --preset test -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: test-deps
	@cmake --preset test -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@bash tools/run-benchmarks.sh $(BUILD)

# $(PACKAGE_BUILD)/velmora_VERSION_ARCH.deb from what the package holds
# alone, checked as tools/check-package.sh tells (lintian included).
package: package-deps
	@cmake --preset package -B $(PACKAGE_BUILD) $(CMAKE_FLAGS) >/dev/null
	@bash tools/check-package.sh $(PACKAGE_BUILD)

clean:
	rm -rf $(BUILD) $(PACKAGE_BUILD)
