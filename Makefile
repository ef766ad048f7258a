# Set-up, build and test in one place. `make run` and `make test` work on a
# fresh Debian machine: they install what the build needs first.

PACKAGES := cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
            nlohmann-json3-dev qt6-base-dev xvfb xauth assimp-utils \
            clang libclang-rt-dev
# The shaded preview: Qt's OpenGL classes, and Mesa's software renderer for
# machines without a graphics card (the tests draw on it under Xvfb).
PACKAGES += libqt6opengl6-dev libgl1-mesa-dri
# The pictures the models carry, and the user's own, are PNG files read and
# written through libpng.
PACKAGES += libpng-dev
# The readers the tests check planted models with: the glTF-Validator runs
# on node and comes from npm (tests/tools/package.json pins it). They are
# looked for as commands, since a node of another origin brings its own npm
# and refuses Debian's.
TOOL_PACKAGES := nodejs npm
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# The fuzz targets (fuzz/): their own clang build, how long `make fuzz` runs
# each of them, and how long `make test` does.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 300
FUZZ_TEST_SECONDS ?= 20

.PHONY: deps build run test test-asan fuzz fuzz-build bench clean

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi
	@if ! command -v node > /dev/null || ! command -v npm > /dev/null; then \
	  echo "Installing:" $(TOOL_PACKAGES); \
	  $(SUDO) apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $(TOOL_PACKAGES); \
	fi
	@if [ ! -d tests/tools/node_modules/gltf-validator ] || [ ! -d tests/tools/node_modules/three ]; then \
	  echo "Installing the test tools in tests/tools"; \
	  cd tests/tools && npm ci --no-audit --no-fund; \
	fi

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

run: build
	./build/vimble

test: build
	ctest --preset default -j $(JOBS)
	$(MAKE) test-asan
	$(MAKE) fuzz FUZZ_SECONDS=$(FUZZ_TEST_SECONDS)

test-asan:
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# libFuzzer needs clang; the normal builds above do not.
fuzz-build: deps
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# All targets side by side; fails when one of them finds something.
fuzz: fuzz-build
	fuzz/run.sh --build $(FUZZ_BUILD) --seconds $(FUZZ_SECONDS)

bench: build
	for b in build/bench/*; do $$b; done

clean:
	rm -rf build build-asan $(FUZZ_BUILD)
