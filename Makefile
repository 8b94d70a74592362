# The two commands of the README:
#   make run   set up, build and start the placement test
#   make test  set up, build and run every test
# Both install missing system packages first (scripts/install-deps).

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CTEST_JOBS ?= 2
PROGRAM    := englisch-einstufung

.PHONY: all deps configure build run test test-main test-asan bench fuzz package screenshots clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j$(JOBS)

run: build
	@if [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	  echo "No display: start the program from a desktop session (DISPLAY is not set)." >&2; exit 1; fi
	cd $(BUILD)/data && exec ../$(PROGRAM)

# Every test: the normal build's tests (screens, clips, pictures, printing,
# system tests in a real X server), then the in-process tests and bounded
# fuzzing again under AddressSanitizer and UndefinedBehaviorSanitizer.
test: test-main test-asan

test-main: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(CTEST_JOBS)

test-asan: deps
	@test -f $(ASAN_BUILD)/build.ninja || CC=clang CXX=clang++ cmake -S . -B $(ASAN_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEINSTUFUNG_SANITIZE=ON -DEINSTUFUNG_FUZZ=ON \
	  -DEINSTUFUNG_SYSTEM_TESTS=OFF -DEINSTUFUNG_BENCH=OFF -DEINSTUFUNG_PACKAGE_TESTS=OFF
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(CTEST_JOBS)

bench: build
	bench/run-all.sh $(BUILD)

fuzz: deps
	$(MAKE) test-asan CTEST_JOBS=1
	fuzz/run-long.sh $(ASAN_BUILD)

package: build
	cd $(BUILD) && cpack -G DEB

screenshots: build
	tests/system/screenshots.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
