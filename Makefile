# Set-up, build and test in one place. `make run` and `make test` work on a
# fresh Debian machine: they install what they need first, `make run` only
# what the program needs, `make test` what the tests need besides.

# The program: the compiler, Qt 6 (its widgets, and the OpenGL classes of the
# shaded preview with Mesa's software renderer for machines without a
# graphics card), the JSON form's library, libpng for the pictures the
# models carry and meshoptimizer for their vertex order, simplification and
# compression.
PROGRAM_PACKAGES := cmake g++ make pkg-config qt6-base-dev libqt6opengl6-dev libgl1-mesa-dri \
                    nlohmann-json3-dev libpng-dev libmeshoptimizer-dev
# The tests: GoogleTest and Google Benchmark, an X server of their own for
# the shaded preview's tests, assimp's reader of the planted models, and
# clang for the fuzz targets.
TEST_PACKAGES := libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth assimp-utils \
                 clang libclang-rt-dev
# The readers the tests check planted models with: the glTF-Validator and
# three.js run on node and come from npm (tests/tools/package.json pins
# them). They are looked for as commands, since a node of another origin
# brings its own npm and refuses Debian's.
TOOL_PACKAGES := nodejs npm
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# The fuzz targets (fuzz/): their own clang build, how long `make fuzz` runs
# each of them, and how long `make test` does.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 300
FUZZ_TEST_SECONDS ?= 20
# A new build/ starts with the program alone, so that `make run` needs
# neither GoogleTest nor the time to build the tests. `make test` turns the
# tests and benchmarks on there, and from then on the folder keeps them
# (CMake remembers), while `make build` and `make run` still build only the
# program.
PROGRAM_ONLY := $(if $(wildcard build/CMakeCache.txt),,-DVIMBLE_BUILD_TESTS=OFF -DVIMBLE_BUILD_BENCH=OFF)

.PHONY: program-deps deps build run test-build asan-build test test-asan fuzz fuzz-build bench clean

# Installs those of the packages named in $(1) that are missing.
define install_missing
	@missing=$$(for p in $(1); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi
endef

program-deps:
	$(call install_missing,$(PROGRAM_PACKAGES))

deps: program-deps
	$(call install_missing,$(TEST_PACKAGES))
	@if ! command -v node > /dev/null || ! command -v npm > /dev/null; then \
	  echo "Installing:" $(TOOL_PACKAGES); \
	  $(SUDO) apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $(TOOL_PACKAGES); \
	fi
	@if [ ! -d tests/tools/node_modules/gltf-validator ] || [ ! -d tests/tools/node_modules/three ]; then \
	  echo "Installing the test tools in tests/tools"; \
	  cd tests/tools && npm ci --no-audit --no-fund; \
	fi

build: program-deps
	cmake --preset default $(PROGRAM_ONLY)
	cmake --build --preset default -j $(JOBS) --target vimble

run: build
	./build/vimble

# build/ with the tests and benchmarks.
test-build: deps
	cmake --preset default -DVIMBLE_BUILD_TESTS=ON -DVIMBLE_BUILD_BENCH=ON
	cmake --build --preset default -j $(JOBS)

asan-build: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

# Every test, once normally and once under the sanitizers, then the fuzz
# targets for a while; each part runs whatever the others gave, and the last
# line sums them all up.
test: test-build asan-build fuzz-build
	tests/run_all.sh --jobs $(JOBS) --fuzz-build $(FUZZ_BUILD) --fuzz-seconds $(FUZZ_TEST_SECONDS)

test-asan: asan-build
	ctest --preset asan -j $(JOBS)

# libFuzzer needs clang; the normal builds above do not.
fuzz-build: deps
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# All targets side by side; fails when one of them finds something.
fuzz: fuzz-build
	fuzz/run.sh --build $(FUZZ_BUILD) --seconds $(FUZZ_SECONDS)

bench: test-build
	for b in build/bench/*; do $$b; done

clean:
	rm -rf build build-asan $(FUZZ_BUILD)
