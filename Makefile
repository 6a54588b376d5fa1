# Common commands. Everything builds into build/ with CMake.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps test-deps build test demo install bench clean format

DEMO ?= sum
DEMO_DIR ?= $(BUILD)/demo

all: build

deps:
	tools/deps.sh build

test-deps:
	tools/deps.sh test

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: test-deps build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Converts examples/$(DEMO).asm with the project's own debug and prints the loader.
demo: build
	rm -rf $(DEMO_DIR) && mkdir -p $(DEMO_DIR)
	cp examples/$(DEMO).asm $(DEMO_DIR)/
	cd $(DEMO_DIR) && env -u COMSPEC $(abspath $(BUILD))/bin/hexweld $(DEMO) $(DEMO) </dev/null
	@echo "---- $(DEMO_DIR)/$(DEMO).bas ----"
	@cat $(DEMO_DIR)/$(DEMO).bas

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
