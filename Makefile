# The two commands of the README: `make play` and `make test`.
# At most four jobs: containers often report more processors than they may use.
JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -gt 4 ] && n=4; echo $$n)

.PHONY: play test deps build-release build-test bench soak fuzz clean

deps:
	@scripts/install-deps

build-release: deps
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build/release -j $(JOBS)

play: build-release
	./build/release/twirl $(ARGS)

build-test: deps
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTWIRL_SANITIZE=ON >/dev/null
	cmake --build build/test -j $(JOBS)

test: build-test
	cd build/test && ctest --output-on-failure -j $(JOBS)

# The performance figures of docs/performance.md, on an optimised build.
bench: build-release
	build/release/bench/twirl_bench --benchmark_counters_tabular=true
	build/release/bench/twirl_probe build/release/twirl bench/session.twirl
	bench/timedemo-table build/release

# The monkey for hours: SOAK_FRAMES frames (default about four hours of play at 60 frames a second).
SOAK_FRAMES ?= 864000
soak: build-test
	TWIRL_MONKEY_FRAMES=$(SOAK_FRAMES) build/test/tests/twirl_tests --gtest_filter='Monkey*'

# A real fuzzing search with clang's libFuzzer: FUZZ_SECONDS per target.
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/install-deps --fuzz
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTWIRL_FUZZ=ON >/dev/null
	cmake --build build/fuzz -j $(JOBS) --target twirl_fuzz_store twirl_fuzz_script
	build/fuzz/fuzz/twirl_fuzz_script -max_total_time=$(FUZZ_SECONDS) -max_len=4096
	build/fuzz/fuzz/twirl_fuzz_store -max_total_time=$(FUZZ_SECONDS) -max_len=65536

clean:
	rm -rf build
