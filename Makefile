# Set-up entry points. `make test` and `make demo` install missing
# dependencies first, so both work on a fresh Debian 12 machine.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# Warnings are errors in CI (which sets CI=true), and only there by default.
WERROR ?= $(if $(CI),ON,OFF)
# Coverage-guided fuzzing: clang with libFuzzer and the sanitizers, in a build
# directory of its own. `make fuzz` runs every harness (or FUZZERS="a b")
# for FUZZ_SECONDS each; `make test` runs each over its seeds plus a short
# bounded run.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 180
FUZZ_SMOKE_SECONDS ?= 9
FUZZERS ?=

.PHONY: deps configure build build-demo test demo format-check clean fuzz-build fuzz fuzz-smoke

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVORLANE_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The benchmarks are built too (not run), so they keep up with the code.
test: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz-smoke

fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVORLANE_FUZZ=ON -DVORLANE_WERROR=$(WERROR)
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzzers

fuzz: fuzz-build
	bash fuzz/run.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS) $(FUZZERS)

fuzz-smoke: fuzz-build
	bash fuzz/run.sh --smoke $(FUZZ_BUILD_DIR) $(FUZZ_SMOKE_SECONDS) $(FUZZERS)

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
	rm -rf $(BUILD_DIR) $(FUZZ_BUILD_DIR)
