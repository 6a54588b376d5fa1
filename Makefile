# Common commands. Everything builds into build/ with CMake.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# No "Entering directory" lines from the makes that cmake --build runs.
MAKEFLAGS += --no-print-directory

.PHONY: all deps test-deps build test test-clang build-optimised demo install bench clean format
.PHONY: windows windows-test dist

DEMO ?= sum
DEMO_DIR ?= $(BUILD)/demo

all: build

# QUIET=1 (make test sets it for its Windows part, unless VERBOSE): the build
# steps below keep their output in $(BUILD)/NAME.log and print it only when
# they fail. Without it they print as usual.
quietly = $(if $(QUIET),@tools/quietly.sh $(BUILD)/$(1).log)

deps:
	@tools/deps.sh build

test-deps:
	@tools/deps.sh test

# The configure step prints its log only when it fails.
$(BUILD)/CMakeCache.txt: | deps
	@mkdir -p $(BUILD)
	@cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) >$(BUILD)/configure.log 2>&1 \
	  || { cat $(BUILD)/configure.log; rm -f $(BUILD)/CMakeCache.txt; exit 1; }

build: $(BUILD)/CMakeCache.txt
	$(call quietly,build) cmake --build $(BUILD) -j $(JOBS)

# Configures again after test-deps, so packages it just installed are found.
# It prints little: the package installs and the configure and build output
# only when they fail (the logs stay in $(BUILD)/configure.log and build.log),
# and of ctest's report the failing tests with their output and the closing
# summary, where each skipped test gives its reason. VERBOSE=1 prints it all.
# Then the Windows programs: built, packed, and tested under wine, as quietly.
test: test-deps
ifdef VERBOSE
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure --timeout 300 -j $(JOBS)
else
	@mkdir -p $(BUILD)
	@tools/quietly.sh $(BUILD)/configure.log cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	@tools/quietly.sh $(BUILD)/build.log cmake --build $(BUILD) -j $(JOBS)
	@python3 tools/test_summary.py ctest --test-dir $(BUILD) --output-on-failure --timeout 300 -j $(JOBS)
endif
	@$(MAKE) windows-test $(if $(VERBOSE),,QUIET=1)

# The Windows programs hexweld.exe and debug.exe (and their unit tests),
# cross-built with mingw-w64 in $(WIN_BUILD): static, no DLL beside them.
WIN_BUILD ?= build-windows
windows:
	@tools/deps.sh windows
	$(call quietly,windows-configure) cmake -S . -B $(WIN_BUILD) \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
	$(call quietly,windows-build) cmake --build $(WIN_BUILD) -j $(JOBS)

# The release archives, in $(DIST): hexweld-VERSION-windows-x86_64.zip and
# hexweld-VERSION-linux-x86_64.tar.gz.
DIST ?= $(BUILD)/dist
VERSION := $(shell sed -n 's/^project.hexweld VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
dist: build windows
	$(call quietly,dist) tools/dist.sh $(BUILD) $(WIN_BUILD) $(DIST)

# The Windows tests under wine (see tools/windows_test.sh); needs the Linux
# build for the programs they are compared with.
windows-test: dist
	$(call quietly,windows-blackbox-build) cmake --build $(BUILD) -j $(JOBS) \
	  --target windows_blackbox_tests
	tools/windows_test.sh $(BUILD) $(WIN_BUILD) $(DIST)/hexweld-$(VERSION)-windows-x86_64.zip

# The same build and suite with clang, in build-clang: both compilers must
# build the tree with warnings as errors.
CLANG_BUILD ?= build-clang
test-clang: test-deps
	cmake -S . -B $(CLANG_BUILD) -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	ctest --test-dir $(CLANG_BUILD) --output-on-failure --timeout 300 -j $(JOBS)

# The optimised builds a packager makes, with warnings as errors: g++ at -O3
# and -Os warns about things the default build does not see.
OPT_BUILD ?= build-opt
build-optimised: deps
	for type in Release MinSizeRel; do \
	  cmake -S . -B $(OPT_BUILD)-$$type -DCMAKE_BUILD_TYPE=$$type && \
	  cmake --build $(OPT_BUILD)-$$type -j $(JOBS) || exit 1; \
	done

# Builds the two programs only (no tests), converts examples/$(DEMO).asm with
# the project's own debug, and prints the loader and the line that calls it.
# Build and conversion print their logs only when they fail.
demo: $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) --target hexweld debug >$(BUILD)/demo-build.log 2>&1 \
	  || { cat $(BUILD)/demo-build.log; exit 1; }
	@rm -rf $(DEMO_DIR) && mkdir -p $(DEMO_DIR) && cp examples/$(DEMO).asm $(DEMO_DIR)/
	@cd $(DEMO_DIR) && env -u COMSPEC $(abspath $(BUILD))/bin/hexweld $(DEMO) $(DEMO) \
	  </dev/null >hexweld.log || { cat hexweld.log; exit 1; }
	@echo "---- $(DEMO_DIR)/$(DEMO).bas ----"
	@tr -d '\r' <$(DEMO_DIR)/$(DEMO).bas
	@echo "---- in QuickBASIC (QB /L), call it with this CALL line: ----"
	@sed -n 's/^; *\(CALL ABSOLUTE(.*)\)\r*$$/     \1/p' examples/$(DEMO).asm

# Benchmarks (not tests): debug's command loop, hexweld end to end against nasm,
# the same at the sizes of real routines (1 to 7,000 lines) with debug alone
# and the floor of a program start, hexweld's peak memory on sources of 100 MB
# and 1 GB, and what 500 kill -9s leave beside the destination.
bench: test-deps build
	$(BUILD)/bin/debug_bench $(BUILD)/bin/debug
	$(BUILD)/bin/cpu_bench
	python3 bench/hexweld_bench.py $(BUILD)
	python3 bench/routine_size_bench.py $(BUILD)
	python3 bench/memory_bench.py $(BUILD)
	python3 bench/kill_runs.py $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(CLANG_BUILD) $(WIN_BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Hardening. `sanitize` builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan and runs the whole test suite;
# every sanitizer report (from any program a test starts) is logged under
# build-asan/sanitizer-reports/ and fails the target.
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
ASAN_BUILD ?= build-asan
.PHONY: sanitize fuzz-smoke fuzz
sanitize:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)" \
	  -DHEXWELD_STATIC_RUNTIME=OFF -DDEBUG_LOAD_LIBEDIT=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	rm -rf $(ASAN_BUILD)/sanitizer-reports && mkdir -p -m 1777 $(ASAN_BUILD)/sanitizer-reports
	reports=$$(cd $(ASAN_BUILD)/sanitizer-reports && pwd); \
	ASAN_OPTIONS=detect_leaks=1:exitcode=86:log_path=$$reports/asan \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=87:log_path=$$reports/ubsan \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure --timeout 600 -j $(JOBS); \
	status=$$?; \
	if [ -n "$$(ls -A $$reports)" ]; then cat $$reports/*; echo "sanitizer reports above"; exit 1; fi; \
	exit $$status

# libFuzzer (clang): `fuzz-smoke` runs every target briefly from its kept
# corpus, `fuzz` for FUZZ_SECONDS each. See fuzz/run.sh.
FUZZ_BUILD ?= build-fuzz
FUZZ_SMOKE_SECONDS ?= 20
FUZZ_SECONDS ?= 1800
fuzz-smoke:
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)
fuzz:
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)
