# The two commands of the README: `make play` and `make test`. Both install what is missing,
# configure and build first.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# make fuzz: executions and seconds per target (whichever comes first).
FUZZ_RUNS    ?= 1000000
FUZZ_SECONDS ?= 900
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=
ARGS       ?=

.PHONY: all deps configure build play test test-asan cppcheck bench format clean fuzz fuzz-build fuzz-smoke

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBOREHOLE_WERROR=ON $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Runs the game. Pass flags with ARGS, e.g. make play ARGS="--headless --frames 600".
play: build
	./$(BUILD)/borehole $(ARGS)

# The whole suite, then cppcheck, then the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 600
	@$(MAKE) --no-print-directory cppcheck
	@$(MAKE) --no-print-directory test-asan
	@$(MAKE) --no-print-directory fuzz-smoke

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBOREHOLE_WERROR=ON -DBOREHOLE_SANITIZE=ON \
	  -DBOREHOLE_BENCH=OFF $(CMAKE_ARGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) -j $(JOBS) --output-on-failure --timeout 900

# The fuzz targets (clang and libFuzzer), built with ASan and UBSan.
fuzz-build: deps
	@CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DBOREHOLE_FUZZ=ON -DBOREHOLE_TESTS=OFF -DBOREHOLE_BENCH=OFF $(CMAKE_ARGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target config_fuzzer template_fuzzer input_script_fuzzer png_fuzzer obj_fuzzer save_record_fuzzer gpu_animation_fuzzer

# Each target for FUZZ_RUNS executions or FUZZ_SECONDS seconds.
fuzz: fuzz-build
	@scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_RUNS) $(FUZZ_SECONDS)

# A few seconds of each, as part of make test.
fuzz-smoke: fuzz-build
	@FUZZ_WORK=$(CURDIR)/$(FUZZ_BUILD)/fuzz-smoke scripts/run-fuzzers $(FUZZ_BUILD) 100000000 4

cppcheck: deps
	cppcheck --quiet --error-exitcode=1 --std=c++20 --language=c++ --enable=warning,performance,portability \
	  --inline-suppr --suppress=missingIncludeSystem -I . -j $(JOBS) \
	  engine foundation game mine match sound services economy depot voxel gpu_animation crowd apps tools

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target bench_all
	@for b in $$(find $(BUILD)/bench -type f -perm -u+x -name '*_bench'); do \
	  echo "== $$b"; $$b --benchmark_min_time=0.2 || exit 1; done

format:
	@find engine foundation game mine match sound services economy depot voxel gpu_animation crowd apps tests bench tools -name '*.h' -o -name '*.cpp' 2>/dev/null | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
