# The two set-up commands of a fresh Debian machine: `make run` and `make test`.
JOBS      ?= $(shell nproc)
GENERATOR := -G Ninja
DEBUG_DIR := build/debug
RELEASE_DIR := build/release
BENCH_DIR := build/bench
FUZZ_DIR  := build/fuzz
FUZZ_SECONDS ?= 600
# An input that runs longer than this is reported as a hang (and kept, as a crash's is) rather
# than holding up the run.
FUZZ_TIMEOUT ?= 60

export ASAN_OPTIONS ?= detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export LSAN_OPTIONS ?= suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1

.PHONY: deps run build install test bench fuzz clean

deps:
	@./scripts/install-deps

build: deps
	cmake -S . -B $(RELEASE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DKELVANE_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

run: build
	./$(RELEASE_DIR)/apps/kelvane/kelvane

# For the current user by default: the program, its resources, desktop entry, document types
# and icon under ~/.local.
PREFIX ?= $(HOME)/.local
install: build
	cmake --install $(RELEASE_DIR) --prefix $(PREFIX)

# Every suite runs twice: in the sanitizer build, and in an optimised build without
# sanitizers, compiled as `make run` compiles the application (the sanitizers keep freed
# memory out of use for a while, so only the optimised build shows code that relies on an
# address not coming back). Both builds run whatever the other's outcome; either failing
# fails the target.
#
# The sanitizer build keeps line tables only (its reports still name file and line): on two
# cores that takes about a quarter off its compile. TEST_DEBUG_FLAGS=-g gives full debug
# information for a debugger.
TEST_DEBUG_FLAGS ?= -g1
test: deps
	cmake -S . -B $(DEBUG_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKELVANE_SANITIZE=ON \
	  -DCMAKE_CXX_FLAGS_DEBUG="$(TEST_DEBUG_FLAGS)"
	cmake --build $(DEBUG_DIR) -j $(JOBS)
	cmake -S . -B $(RELEASE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DKELVANE_TESTS=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	@failed=""; \
	echo "== tests, sanitizer build ($(DEBUG_DIR))"; \
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(DEBUG_DIR) --output-on-failure -j $(JOBS) || failed="$$failed sanitizer"; \
	echo "== tests, optimised build ($(RELEASE_DIR))"; \
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(RELEASE_DIR) --output-on-failure -j $(JOBS) || failed="$$failed optimised"; \
	if [ -n "$$failed" ]; then echo "== tests failed in the build(s):$$failed"; exit 1; fi

bench:
	@./scripts/install-deps bench
	cmake -S . -B $(BENCH_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DKELVANE_TESTS=OFF -DKELVANE_BENCH=ON -DKELVANE_APP=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bench/bench_* $(BENCH_DIR)/bench/*/bench_*; do \
	  [ -x "$$b" ] || continue; echo "== $$b"; QT_QPA_PLATFORM=offscreen "$$b" || exit 1; done

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKELVANE_FUZZ=ON -DKELVANE_TESTS=OFF -DKELVANE_APP=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@for f in $(FUZZ_DIR)/fuzz/fuzz_*; do \
	  [ -x "$$f" ] || continue; name=$$(basename $$f); mkdir -p $(FUZZ_DIR)/corpus/$$name; \
	  echo "== $$name for $(FUZZ_SECONDS) s"; \
	  QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	    $$f -max_total_time=$(FUZZ_SECONDS) -timeout=$(FUZZ_TIMEOUT) -rss_limit_mb=4096 \
	    $(FUZZ_DIR)/corpus/$$name fuzz/corpus/$$name || exit 1; done

clean:
	rm -rf build
