# gallop: the two commands a newcomer needs are `make play` and `make test`.
BUILD_DIR   ?= build
BUILD_TYPE  ?= Release
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
CTEST_ARGS  ?=

.PHONY: all deps configure build play test bench check-assets clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Installs what is missing, builds Release and starts the game.
play: build
	@$(BUILD_DIR)/src/app/gallop

# Installs what is missing, builds with warnings as errors and runs every test.
test: CMAKE_FLAGS += -DGALLOP_WERROR=ON
test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

bench: build
	@$(BUILD_DIR)/bench/gallop_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

# Validates every shipped data file and lays out every stage.
check-assets: build
	@$(BUILD_DIR)/src/app/gallop --check-assets

clean:
	@rm -rf $(BUILD_DIR)
