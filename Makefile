# Velmora: `make run` to play, `make test` to run every test, `make package`
# for the Debian package.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= 2

.PHONY: all deps configure build run test bench package clean

all: build

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash tools/run.sh $(BUILD)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	@bash tools/run-benchmarks.sh $(BUILD)

# $(BUILD)/velmora_VERSION_ARCH.deb, checked as tools/check-package.sh tells.
package: build
	@bash tools/check-package.sh $(BUILD)

clean:
	rm -rf $(BUILD)
