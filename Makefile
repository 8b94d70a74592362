# The two commands of the README:
#   make run   set up, build and start the placement test
#   make test  set up, build and run every test
# and beside them
#   make check build and run the in-process tests alone (no X server, no
#              desktop, no print server): the fast check while working
#   make lint  the static checks (scripts/lint)
# Each installs the system packages it needs first (scripts/install-deps with
# the command's group: run, package, check or test).

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CTEST_JOBS ?= 2
PROGRAM    := englisch-einstufung

.PHONY: all deps deps-run deps-package deps-check configure reconfigure build run program test test-main test-asan \
	check lint bench fuzz package screenshots clean

all: build

deps:
	@scripts/install-deps test
deps-run:
	@scripts/install-deps run
deps-package:
	@scripts/install-deps package
deps-check:
	@scripts/install-deps check

configure:
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Configures again, so that a build tree first made by `make run` picks up the
# test tools installed since (the benchmarks are built only where their
# libraries are).
reconfigure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: reconfigure
	cmake --build $(BUILD) -j$(JOBS)

# Only the program with its clips and pictures: no tests, no benchmarks.
program: deps-run
	@$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) -j$(JOBS) --target $(PROGRAM) data

# The display is looked for before anything is installed or built.
run:
	@if [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	  echo "No display: neither DISPLAY nor WAYLAND_DISPLAY is set." >&2; \
	  echo "Log in to a desktop session (the graphical login) and run 'make run' in a terminal there, or come in over SSH with 'ssh -X'." >&2; \
	  exit 1; fi
	@$(MAKE) --no-print-directory program
	@case "$${XDG_CURRENT_DESKTOP:-}:$${WAYLAND_DISPLAY:-}" in *GNOME*:?*) \
	  echo "GNOME on Wayland lets its own keys past the test unless mutter may let it hold them: sudo cp packaging/50_englisch-einstufung.gschema.override /usr/share/glib-2.0/schemas/ && sudo glib-compile-schemas /usr/share/glib-2.0/schemas" >&2;; esac
	@cd $(BUILD)/data && echo "The test fills the whole screen and ends only from its last screen; to end it early: kill $$$$ on a text console (Ctrl+Alt+F3) or over SSH" && \
	  exec ../$(PROGRAM)

# Every test: the static checks, the normal build's tests (screens, clips,
# pictures, printing, system tests in a real X server), then the in-process
# tests and bounded fuzzing again under AddressSanitizer and
# UndefinedBehaviorSanitizer. Before anything is installed, the PC's installed
# package, printers, display manager and desktop settings are written down;
# after the tests they must read the same, and no process started by the tests
# (everything that carries the run's EINSTUFUNG_TEST_RUN mark) may be left.
MACHINE_STATE = tests/support/machine-state.sh
STATE_FILE = $(BUILD)/machine-state/make-test.before
test:
	@$(MACHINE_STATE) save $(STATE_FILE)
	@EINSTUFUNG_TEST_RUN=$$$$-$$(date +%s); export EINSTUFUNG_TEST_RUN; status=0; \
	  if $(MAKE) --no-print-directory build; then \
	    $(MAKE) --no-print-directory lint || status=1; \
	    $(MAKE) --no-print-directory test-main || status=1; \
	    $(MAKE) --no-print-directory test-asan || status=1; \
	  else status=1; fi; \
	  $(MACHINE_STATE) check $(STATE_FILE) "$$EINSTUFUNG_TEST_RUN" || status=1; exit $$status

# After each ctest run: the tests it skipped, each with its reason.
SKIP_REASONS = python3 tests/support/skip-reasons.py

test-main: build
	@status=0; ctest --test-dir $(BUILD) --output-on-failure -j$(CTEST_JOBS) || status=$$?; \
	  $(SKIP_REASONS) $(BUILD); exit $$status

test-asan: deps
	@test -f $(ASAN_BUILD)/build.ninja || CC=clang CXX=clang++ cmake -S . -B $(ASAN_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEINSTUFUNG_SANITIZE=ON -DEINSTUFUNG_FUZZ=ON \
	  -DEINSTUFUNG_SYSTEM_TESTS=OFF -DEINSTUFUNG_BENCH=OFF -DEINSTUFUNG_PACKAGE_TESTS=OFF
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	@status=0; ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(CTEST_JOBS) || status=$$?; \
	  $(SKIP_REASONS) $(ASAN_BUILD); exit $$status

# The in-process suites of the normal build: screens, controls, clips,
# pictures, the sheet's PDF, complete runs; under 3 minutes on 2 cores once
# built. No display and no session bus are asked (see tests/support/NoDesktop.h).
CHECK_TARGETS = platform_tests screen_tests reliability_tests avi_tests print_tests \
	picture_corpus_tests picture_loader_tests picture_player_tests picture_reference_tests picture_generator_tests
check: deps-check
	@$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) -j$(JOBS) --target $(CHECK_TARGETS)
	env -u DISPLAY -u WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS=disabled: \
	  ctest --test-dir $(BUILD) -L in-process --output-on-failure -j$(CTEST_JOBS)

# The static checks (scripts/lint): clang-tidy, pyflakes, shellcheck, and the
# C++ layout of .clang-format.
LINT_CHECKS ?= tidy python shell format
lint: build
	scripts/lint $(BUILD) $(LINT_CHECKS)

bench: build
	bench/run-all.sh $(BUILD)

fuzz: deps
	$(MAKE) test-asan CTEST_JOBS=1
	fuzz/run-long.sh $(ASAN_BUILD)

# The Debian package from the program, its data and its documentation files;
# no test tools are installed and no tests built for it.
package: deps-package
	@$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) -j$(JOBS) --target $(PROGRAM) data packaging_files
	cd $(BUILD) && cpack -G DEB

screenshots: build
	tests/system/screenshots.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
