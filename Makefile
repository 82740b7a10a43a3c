# make run    - install what the game needs, build the game and its content tools, and run it on the bundled
#              content (ARGS='...' are the game's switches)
# make test   - install what the tests need as well, build the game and every test program, and run every test
# make bench  - install Google Benchmark, build the benchmarks (only this target builds them) and run them;
#              make bench-build builds them only (CI does)
# make tables - regenerate every table the game reads from its source sheets under tools/tablesrc/
# make fuzz   - build the libFuzzer targets with clang and run each one briefly (FUZZ_SECONDS each) from the
#              bundled content (tests/fuzz/seeds.txt)
# make format - format every C++ source with the repository's .clang-format; make format-check - fail on
#              an unformatted one (CI runs it)
# SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer (in build-asan/); SANITIZE=thread
# with ThreadSanitizer (in build-tsan/).

# The Debian packages: the game and its content tools need the first list; the tests add theirs (GoogleTest,
# Python for the local stand-ins, the virtual display and its input, the fonts the font tool's test converts).
GAME_PACKAGES := build-essential cmake ninja-build pkg-config ccache \
	libsdl2-dev libasound2-dev liblua5.1-0-dev libtinyxml-dev zlib1g-dev libsqlite3-dev \
	libpng-dev libjpeg-dev libopenjp2-7-dev libvorbis-dev libogg-dev libspeex-dev \
	libcurl4-openssl-dev libfreetype-dev libprotobuf-dev protobuf-compiler \
	libwebkit2gtk-4.1-dev libgl1-mesa-dri
TEST_PACKAGES := libgtest-dev libgmock-dev python3 xvfb libxtst-dev fonts-dejavu-core
BENCH_PACKAGES := libbenchmark-dev
FORMAT_PACKAGES := clang-format
FUZZ_PACKAGES := clang

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20

ifeq ($(SANITIZE),1)
BUILD ?= build-asan
CMAKE_FLAGS += -DVT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else ifeq ($(SANITIZE),thread)
BUILD ?= build-tsan
CMAKE_FLAGS += -DVT_SANITIZE_THREAD=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
else
BUILD ?= build
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif

GENERATOR := $(if $(shell command -v ninja 2>/dev/null),-G Ninja,)

.PHONY: all deps test-deps bench-deps configure build run test bench bench-build tables fuzz fuzz-deps \
	format format-check clean

all: build

# Each list is installed when run as root, otherwise the line to run is printed.
deps:
	@./.ci/ensure-packages $(GAME_PACKAGES)

test-deps:
	@./.ci/ensure-packages $(GAME_PACKAGES) $(TEST_PACKAGES)

bench-deps:
	@./.ci/ensure-packages $(GAME_PACKAGES) $(BENCH_PACKAGES)

fuzz-deps:
	@./.ci/ensure-packages $(GAME_PACKAGES) $(TEST_PACKAGES) $(FUZZ_PACKAGES)

# $(call CONFIGURE,extra flags)
CONFIGURE = cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_FLAGS) $(1) > $(BUILD).configure.log 2>&1 || \
	{ cat $(BUILD).configure.log; exit 1; }

configure: deps
	$(call CONFIGURE)

# The game and its content tools only.
build: configure
	cmake --build $(BUILD) -j $(JOBS) --target game

# ARGS reaches the game through the environment and is split at spaces only: a "&" in it stays the game's.
export ARGS
run: build
	cd $(BUILD) && set -f && ./thistledown $$ARGS

# Everything but the benchmarks.
test: test-deps
	$(call CONFIGURE,-DVT_BUILD_TESTS=ON)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 1500

bench-build: bench-deps
	$(call CONFIGURE,-DVT_BUILD_BENCH=ON)
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks

bench: bench-build
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b --benchmark_min_time=0.2 || exit 1; done

tables: configure
	cmake --build $(BUILD) -j $(JOBS) --target xlsxml
	tools/tablesrc/regenerate.sh $(BUILD)

fuzz: fuzz-deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVT_FUZZ=ON -DVT_BUILD_TESTS=ON -DVT_BUILD_BENCH=OFF \
		-DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address" \
		-DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address"
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	rm -rf build-fuzz/seeds && tests/fuzz/makeseeds . build-fuzz/seeds
	@for f in build-fuzz/fuzz/*_fuzz; do \
		[ -x "$$f" ] || continue; \
		name=$$(basename $$f _fuzz); dir=$(CURDIR)/build-fuzz; \
		echo "== $$f"; mkdir -p $$dir/corpus/$$name $$dir/seeds/$$name $$dir/artifacts; \
		$$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 -artifact_prefix=$$dir/artifacts/$$name- \
			$$dir/corpus/$$name $$dir/seeds/$$name || exit 1; \
	done

# The C++ sources the formatter keeps: every tracked one (or every one on disk outside a checkout).
CXX_SOURCES = { git ls-files -z '*.cpp' '*.h' '*.inl' 2>/dev/null || \
	find vtlib game tests bench tools \( -name '*.cpp' -o -name '*.h' -o -name '*.inl' \) -print0; }

format:
	@./.ci/ensure-packages $(FORMAT_PACKAGES)
	@$(CXX_SOURCES) | xargs -0 -n 40 -P $(JOBS) clang-format -i

format-check:
	@./.ci/ensure-packages $(FORMAT_PACKAGES)
	@$(CXX_SOURCES) | xargs -0 -n 40 -P $(JOBS) clang-format --dry-run --Werror || \
		{ echo "Some sources are not formatted: run make format"; exit 1; }

clean:
	rm -rf build build-asan build-tsan build-fuzz
