# The two set-up commands of the README: `make run` and `make test`.
BUILD         ?= build
ASAN_BUILD    ?= build-asan
RELEASE_BUILD ?= build-release
FUZZ_BUILD    ?= build-fuzz
JOBS          ?= $(shell nproc)
FUZZ_SECONDS  ?= 5

.PHONY: run test deps test-deps build build-test build-asan build-release build-fuzz unit-test asan-test \
        fuzz-test format format-check clean mutate

deps:
	@bash scripts/deps.sh run

test-deps:
	@bash scripts/deps.sh test

# What a user builds: the default options, warnings shown, not fatal.
build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEN_WERROR=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/bin/melodeck $(ARGS)

# The test builds treat warnings as errors.
build-test: test-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEN_WERROR=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-asan: test-deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DZEN_WERROR=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# A plain Release build of the programs alone, as a user without GoogleTest
# makes it (the tests are built and run in the two trees above).
build-release: test-deps
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DZEN_TESTS=OFF >/dev/null
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

# Everything again with clang and both sanitizers, warnings as errors (clang
# finds what gcc lets pass), and with it the libFuzzer targets.
build-fuzz: test-deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DSANITIZE=ON -DZEN_FUZZ=ON -DZEN_WERROR=ON -DZEN_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

unit-test: build-test
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

asan-test: build-asan
	cd $(ASAN_BUILD) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS)

# Each fuzzer a few seconds on its seeds, so none of them rots.
fuzz-test: build-fuzz
	cd $(FUZZ_BUILD) && ctest --output-on-failure -j $(JOBS) -L fuzz

format:
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

format-check: test-deps
	@git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

# Every test, then the whole suite again under AddressSanitizer and UBSan, the
# fuzzers and the user's Release build; the sources must be formatted.
test: format-check unit-test asan-test fuzz-test build-release

# Mutation testing, by hand (it takes long; make test does not run it):
# make mutate MODULES="tune/core dosui" MAX=40 SEED=1 (no MODULES: the stable ones).
MAX  ?= 40
SEED ?= 1
mutate: test-deps
	python3 scripts/mutate.py $(MODULES) --max $(MAX) --seed $(SEED) --jobs $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(FUZZ_BUILD) build-mutate
