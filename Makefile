# make run   - install what is missing, build, and run the game on the bundled content
# make test  - install what is missing, build, and run every test
# make bench - build and run the benchmarks
# make fuzz  - build the libFuzzer targets with clang and run each one briefly (FUZZ_SECONDS each) from the
#              bundled content (tests/fuzz/seeds.txt)
# make format - format every C++ source with the repository's .clang-format; make format-check - fail on
#              an unformatted one (CI runs it)
# SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer (in build-asan/); SANITIZE=thread
# with ThreadSanitizer (in build-tsan/).

DEB_PACKAGES := build-essential cmake ninja-build pkg-config ccache \
	libsdl2-dev libasound2-dev liblua5.1-0-dev libtinyxml-dev zlib1g-dev libsqlite3-dev \
	libpng-dev libjpeg-dev libopenjp2-7-dev libvorbis-dev libogg-dev libspeex-dev \
	libcurl4-openssl-dev libfreetype-dev fonts-dejavu-core libprotobuf-dev protobuf-compiler \
	libgtest-dev libgmock-dev libbenchmark-dev python3 \
	libwebkit2gtk-4.1-dev libgl1-mesa-dri xvfb libxtst-dev clang-format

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

.PHONY: all deps configure build run test bench fuzz fuzz-deps format format-check clean

all: build

# Installs the missing Debian packages when run as root, otherwise prints the line to run.
deps:
	@./.ci/ensure-packages $(DEB_PACKAGES)

fuzz-deps:
	@./.ci/ensure-packages $(FUZZ_PACKAGES)

configure: deps
	cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_FLAGS) > $(BUILD).configure.log 2>&1 || { cat $(BUILD).configure.log; exit 1; }

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD) && ./thistledown $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 1500

bench: build
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b --benchmark_min_time=0.2 || exit 1; done

fuzz: deps fuzz-deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVT_FUZZ=ON -DVT_BUILD_BENCH=OFF \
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

format: deps
	@$(CXX_SOURCES) | xargs -0 -n 40 -P $(JOBS) clang-format -i

format-check: deps
	@$(CXX_SOURCES) | xargs -0 -n 40 -P $(JOBS) clang-format --dry-run --Werror || \
		{ echo "Some sources are not formatted: run make format"; exit 1; }

clean:
	rm -rf build build-asan build-tsan build-fuzz
