# Thin wrapper around CMake: `make run` builds and starts the program, `make test` builds and
# runs every test. Both install the missing Debian packages first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=
WINDOWS_BUILD_DIR ?= build-windows
# make test also builds the Windows program and runs its tests under wine; 0 leaves that out.
WINDOWS_TESTS ?= 1

.PHONY: all run test test-asan bench package format deps-run deps-test configure build clean \
	windows windows-package windows-installer windows-test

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

# A test that fails once on a loaded machine (the parallel X and Wayland sessions) runs once more;
# ctest's output still shows the first failure.
test: deps-test build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --repeat until-pass:2
ifneq ($(WINDOWS_TESTS),0)
	$(MAKE) windows-test
endif

# The whole suite under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer. The
# Windows part is left out: it has no sanitizers, and make test has just run the same build.
# Its PNG encoder deflates with zlib, the codec of a build without ISA-L, so that both codecs
# are tested.
test-asan:
	$(MAKE) test BUILD_DIR=build-asan BUILD_TYPE=Debug \
		CMAKE_ARGS="-DQUENDRIX_SANITIZE=ON -DQUENDRIX_DEFLATE=zlib" WINDOWS_TESTS=0

# quendrix.exe and its console twin quendrix.com, cross-built with mingw-w64 against a Qt made
# from Debian's own Qt source (scripts/build-qt-mingw.sh) and a static ISA-L from Debian's
# (scripts/build-isal-mingw.sh), both cached outside the tree, laid out in
# $(WINDOWS_BUILD_DIR)/dist.
WINDOWS_TARGETS ?= --target quendrix quendrix_console
windows:
	@scripts/install-deps.sh windows
	qt=$$(JOBS=$(JOBS) scripts/build-qt-mingw.sh) && \
		isal=$$(JOBS=$(JOBS) scripts/build-isal-mingw.sh) && \
		"$$qt/bin/qt-cmake" -S . -B $(WINDOWS_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
			-DQUENDRIX_ISAL_ROOT="$$isal"
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS) $(WINDOWS_TARGETS)
	rm -rf $(WINDOWS_BUILD_DIR)/dist
	cmake --install $(WINDOWS_BUILD_DIR) --prefix $(WINDOWS_BUILD_DIR)/dist --strip

# $(WINDOWS_BUILD_DIR)/quendrix-<version>-win64.zip of that folder.
windows-package: windows
	cd $(WINDOWS_BUILD_DIR) && cpack -G ZIP

# $(WINDOWS_BUILD_DIR)/quendrix-<version>-setup.exe, the per-user installer of that folder (NSIS).
windows-installer: windows
	cmake --build $(WINDOWS_BUILD_DIR) --target windows_installer

# The cross-built tests, the program itself and its installer under wine, on a private Xvfb.
windows-test:
	@scripts/install-deps.sh test
	$(MAKE) windows-installer WINDOWS_TARGETS=
	tests/windows/run_suite.sh $(WINDOWS_BUILD_DIR) -j $(JOBS) --repeat until-pass:2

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
	rm -rf build build-asan build-release $(WINDOWS_BUILD_DIR)
