# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Velmora: `make run` to play, `make test` to run every test, `make package`
# for the Debian package.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= 2

.PHONY: all deps test-deps configure build run test bench package clean

all: build

deps:
	@bash tools/install-deps.sh

test-deps:
	@bash tools/install-deps.sh --test

# Configures without the tests when the test libraries are not installed
# (a player's machine after `make run`); `make test` configures with them.
TESTING_FLAG = $$(dpkg-query -W -f='$${Status}' libgtest-dev 2>/dev/null | grep -q "install ok installed" \
                  || echo -DBUILD_TESTING=OFF)

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(TESTING_FLAG) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target velmora
	@bash tools/run.sh $(BUILD)

test: test-deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: test-deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@bash tools/run-benchmarks.sh $(BUILD)

# $(BUILD)/velmora_VERSION_ARCH.deb, checked as tools/check-package.sh tells.
package: test-deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@bash tools/check-package.sh $(BUILD)

clean:
	rm -rf $(BUILD)
