# Thin wrapper around CMake: `make run` builds and starts the program, `make test` builds and
# runs every test. Both install the missing Debian packages first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=

.PHONY: all run test test-asan bench package format deps-run deps-test configure build clean

all: build

deps-run:
	@scripts/install-deps.sh run

deps-test:
	@scripts/install-deps.sh test

configure:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: deps-run build
	$(BUILD_DIR)/quendrix

test: deps-test build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The whole suite under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer.
test-asan:
	$(MAKE) test BUILD_DIR=build-asan BUILD_TYPE=Debug CMAKE_ARGS=-DQUENDRIX_SANITIZE=ON

bench:
	@scripts/install-deps.sh bench
	$(MAKE) build
	cmake --build $(BUILD_DIR) --target quendrix_bench -j $(JOBS)
	# A 4K screen, so that the largest of the usual sizes lies on it.
	XVFB_SCREEN=3840x2160x24 tests/run_with_xvfb.sh bench/run_bench.sh $(BUILD_DIR)/bench/quendrix_bench

# A Debian package of a Release build of the program alone (no tests), in build-release/.
package:
	@scripts/install-deps.sh package
	$(MAKE) build BUILD_TYPE=Release BUILD_DIR=build-release CMAKE_ARGS=-DBUILD_TESTING=OFF
	cd build-release && cpack -G DEB

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-asan build-release
