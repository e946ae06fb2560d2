# Set-up entry points. `make test` and `make demo` install missing
# dependencies first, so both work on a fresh Debian 12 machine.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# Warnings are errors in CI (which sets CI=true), and only there by default.
WERROR ?= $(if $(CI),ON,OFF)

.PHONY: deps configure build build-demo test demo format-check clean

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVORLANE_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# Only the program itself: the demo needs none of the tests.
build-demo: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target vorlane

# The findings are the demo's point, so they do not fail the target.
demo: build-demo
	$(BUILD_DIR)/vorlane check examples --exit-zero

# Fails when a source file differs from what clang-format makes of it.
format-check:
	bash scripts/check-format.sh

clean:
	rm -rf $(BUILD_DIR)
