# gallop: the two commands a newcomer needs are `make play` and `make test`.
BUILD_DIR   ?= build
BUILD_TYPE  ?= Release
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
CTEST_ARGS  ?=

# The checking build: clang with AddressSanitizer, UndefinedBehaviorSanitizer and leak detection, plus the
# libFuzzer targets. `make sanitize` builds it and runs every test in it; `make fuzz` runs each fuzz target
# for FUZZ_SECONDS, FUZZ_JOBS at a time. It compiles in batches of sources like the tests' build, and runs
# each unit-test executable as one test (cmake/GallopLayer.cmake).
SAN_DIR      ?= build-san
FUZZ_SECONDS ?= 30
FUZZ_JOBS    ?= 2
SAN_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
          UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
          LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0

.PHONY: all deps configure build play test bench check-assets sound-pictures install package clean sanitize-build sanitize fuzz goldens soak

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
# The benchmarks are not built for the tests (`make bench` builds them). The tests' build compiles each
# target in batches of sources (GALLOP_UNITY), half the compile time; `make build` and `make play` on a
# fresh tree compile one object per source, which is what catches a source missing an include.
test: CMAKE_FLAGS += -DGALLOP_WERROR=ON -DGALLOP_BUILD_BENCH=OFF -DGALLOP_UNITY=ON
test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

bench: CMAKE_FLAGS += -DGALLOP_BUILD_BENCH=ON
bench: build
	@$(BUILD_DIR)/bench/gallop_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

# Validates every shipped data file and lays out every stage.
check-assets: build
	@$(BUILD_DIR)/src/app/gallop --check-assets

# Every synthesised sound and a mixed headless race as WAV files with their spectrograms, in build/sounds.
sound-pictures: build
	@scripts/sound-pictures $(BUILD_DIR)

# Installs the built game under PREFIX: bin/gallop, share/gallop/assets, the menu entry and its icon.
# DESTDIR stages it elsewhere as usual; the tree runs from wherever it is moved to.
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The .deb of the build, in $(BUILD_DIR): `sudo apt install ./$(BUILD_DIR)/gallop_*.deb`, then `gallop`.
package: build
	@cd $(BUILD_DIR) && cpack -G DEB

# Records the golden replays under tests/golden/ anew (after a change meant to change how races go).
goldens: build
	@scripts/record-goldens $(BUILD_DIR)/src/app/gallop

sanitize-build: deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(SAN_DIR) -DCMAKE_BUILD_TYPE=Release -DGALLOP_FUZZ=ON \
	  -DGALLOP_BUILD_BENCH=OFF -DGALLOP_BUILD_RENDER_TESTS=OFF -DGALLOP_WERROR=ON -DGALLOP_UNITY=ON >/dev/null
	@$(SAN_ENV) cmake --build $(SAN_DIR) -j $(JOBS)

# Mesa loads its drivers with dlopen and unloads them before the leak report, which then cannot name them;
# loaded up front they stay, and the suppressions can name them.
MESA_PRELOAD = $(wildcard /usr/lib/*/dri/swrast_dri.so /usr/lib/*/libEGL_mesa.so.0 /usr/lib/*/libGLX_mesa.so.0)

# The hundred-race soak, the rendered pictures, the simulator's and the replays' whole-run checks and the
# package checks run in the plain build only (the checking build does not even compile the pictures): under
# the sanitizers they take most of CI's time on two cores, while the headless whole-race, screen and short
# random-input soak tests run the same game code there, and the replay loader has its own fuzz target.
SAN_CTEST_ARGS ?= -E "AHundredRaces|e2e\.sim|e2e\.replays" -LE "render|package"
sanitize: sanitize-build
	@cd $(SAN_DIR) && LD_PRELOAD="$(MESA_PRELOAD)" $(SAN_ENV) ctest --output-on-failure -j $(JOBS) $(SAN_CTEST_ARGS) $(CTEST_ARGS)

# The long soak, in the checking build: 2,000 races of random input (resident memory every 100 races; a
# small quarantine so the figures are the game's, not the sanitizer's), then 200 kills in the middle of races.
SOAK_RACES ?= 2000
KILL_ROUNDS ?= 200
soak: sanitize-build
	@$(SAN_ENV) ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=16 $(SAN_DIR)/src/app/gallop soak --races $(SOAK_RACES) --early 100 --seed 1
	@GALLOP_KILL_ROUNDS=$(KILL_ROUNDS) $(SAN_ENV) $(SAN_DIR)/tests/gallop_tests_e2e --gtest_filter='KillRaces.*'

fuzz: sanitize-build
	@$(SAN_ENV) scripts/run-fuzzers $(SAN_DIR) $(FUZZ_SECONDS) $(FUZZ_JOBS)

clean:
	@rm -rf $(BUILD_DIR) $(SAN_DIR)

# ---------------------------------------------------------------------------------------------------------
# The browser build: the game as WebAssembly + WebGL 2 in build-web/site/, from Debian's wasm compiler and
# Debian's own library sources (scripts/install-web-deps, scripts/build-web-deps; the libraries are built once
# into build-web/deps). `make serve-web` shows it on 127.0.0.1; `make web-test` runs the unit tests compiled
# to wasm under node; `make web-e2e` plays it in headless chromium; `make web-ci` does all of it from an empty
# folder, as a CI step would. None of these is part of `make test`.
WEB_DIR   ?= build-web
WEB_JOBS  ?= $(JOBS)
WEB_PORT  ?= 8765
WEB_BUILD  = $(WEB_DIR)/build
WEB_SITE   = $(WEB_DIR)/site
# The wasm compiler's node helpers live in Debian's node folder.
WEB_ENV    = NODE_PATH=/usr/share/nodejs

.PHONY: web-deps web-configure web serve-web web-test web-e2e web-ci web-measure web-clean

web-deps:
	@scripts/install-web-deps
	@scripts/build-web-deps $(WEB_DIR)/deps $(WEB_JOBS)

web-configure: web-deps
	@scripts/web-fonts $(WEB_BUILD)/page-data/fonts >/dev/null
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DGALLOP_BUILD_BENCH=OFF \
	  -DGALLOP_BUILD_RENDER_TESTS=OFF -DGALLOP_WEB_DEPS=$(abspath $(WEB_DIR))/deps/prefix \
	  -DGALLOP_WEB_PAGE_DATA=$(abspath $(WEB_BUILD))/page-data >/dev/null

web: web-configure
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(WEB_JOBS) --target gallop
	@mkdir -p $(WEB_SITE)
	@cp web/index.html $(WEB_SITE)/
	@cp $(WEB_BUILD)/src/app/gallop.js $(WEB_BUILD)/src/app/gallop.wasm $(WEB_BUILD)/src/app/gallop.data $(WEB_SITE)/
	@echo "web: the page is in $(WEB_SITE)/ (make serve-web shows it)"

serve-web:
	@test -f $(WEB_SITE)/index.html || { echo "serve-web: run make web first"; exit 1; }
	@echo "serve-web: http://127.0.0.1:$(WEB_PORT)/"
	@python3 -m http.server --bind 127.0.0.1 --directory $(WEB_SITE) $(WEB_PORT)

# Only the unit-test programs: the other CTest entries start the desktop executable.
web-test: web-configure
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(WEB_JOBS)
	@cd $(WEB_BUILD) && $(WEB_ENV) ctest --output-on-failure -j $(WEB_JOBS) -R '^gallop_tests_' $(CTEST_ARGS)

web-e2e: web
	@tests/web/run-e2e $(WEB_SITE)

# The browser build from nothing, in its own folder: the libraries, the page and the wasm unit tests, then
# the tests under node and the page in headless chromium (which skips, saying so, only where chromium cannot
# be installed). Each part's time is printed at its end.
WEB_CI_DIR ?= build-web-ci
web-ci:
	@rm -rf $(WEB_CI_DIR)
	@scripts/web-ci-step "libraries" $(MAKE) --no-print-directory web-deps WEB_DIR=$(WEB_CI_DIR) WEB_JOBS=$(WEB_JOBS)
	@scripts/web-ci-step "page" $(MAKE) --no-print-directory web WEB_DIR=$(WEB_CI_DIR) WEB_JOBS=$(WEB_JOBS)
	@scripts/web-ci-step "unit tests (build and run)" $(MAKE) --no-print-directory web-test WEB_DIR=$(WEB_CI_DIR) WEB_JOBS=$(WEB_JOBS)
	@scripts/web-ci-step "browser" $(MAKE) --no-print-directory web-e2e WEB_DIR=$(WEB_CI_DIR) WEB_JOBS=$(WEB_JOBS)

# Cold loads and a race's frame times in headless chromium, as JSON (WEB_LOADS cold loads, 3 by default).
WEB_LOADS ?= 3
web-measure: web
	@tests/web/run-e2e --measure $(WEB_SITE) $(WEB_LOADS)

web-clean:
	@rm -rf $(WEB_BUILD) $(WEB_SITE)
