# The two set-up commands of the README: `make run` and `make test`.
BUILD         ?= build
ASAN_BUILD    ?= build-asan
RELEASE_BUILD ?= build-release
FUZZ_BUILD    ?= build-fuzz
JOBS          ?= $(shell nproc)
FUZZ_SECONDS  ?= 5

PREFIX        ?= /usr/local
DEB_BUILD     ?= build-deb

.PHONY: run test deps test-deps build build-test build-asan build-release build-fuzz unit-test asan-test \
        fuzz-test format format-check clean mutate install uninstall deb

deps:
	@bash scripts/deps.sh run

test-deps:
	@bash scripts/deps.sh test

# What a user builds: the programs alone, optimised, warnings shown, not
# fatal, in a tree of their own (the same one make test checks last), so
# that make run and make test never rebuild each other's trees.
RELEASE_OPTIONS = -DCMAKE_BUILD_TYPE=Release -DZEN_TESTS=OFF -DZEN_BENCH=OFF

build: deps
	cmake -S . -B $(RELEASE_BUILD) $(RELEASE_OPTIONS) >/dev/null
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

run: build
	./$(RELEASE_BUILD)/bin/melodeck $(ARGS)

# Into $(DESTDIR)$(PREFIX); uninstall removes what the last install put there.
install: build
	cmake --install $(RELEASE_BUILD) --prefix $(PREFIX)

uninstall:
	@test -f $(RELEASE_BUILD)/install_manifest.txt || { echo "nothing installed from $(RELEASE_BUILD)" >&2; exit 1; }
	sed 's|^|$(DESTDIR)|' $(RELEASE_BUILD)/install_manifest.txt | xargs -d '\n' rm -f
	sed 's|^|$(DESTDIR)|' $(RELEASE_BUILD)/install_manifest.txt | xargs -d '\n' -n1 dirname | sort -u | \
	  xargs -d '\n' rmdir -p --ignore-fail-on-non-empty 2>/dev/null || true

# The Debian package, zentrope-utilities_VERSION_ARCH.deb in $(DEB_BUILD)/.
deb:
	@bash scripts/deps.sh deb
	cmake -S . -B $(DEB_BUILD) $(RELEASE_OPTIONS) -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB >/dev/null && ls $(CURDIR)/$(DEB_BUILD)/*.deb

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
	cmake -S . -B $(RELEASE_BUILD) $(RELEASE_OPTIONS) >/dev/null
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
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(FUZZ_BUILD) $(DEB_BUILD) build-mutate
