# The commands of the README: `make play`, `make test`, `make web`, `make install`.
# At most four jobs: containers often report more processors than they may use.
JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -gt 4 ] && n=4; echo $$n)

.PHONY: play test deps deps-play deps-web build-release build-test build-web web install uninstall bench bench-web soak fuzz clean

deps:
	@scripts/install-deps

deps-play:
	@scripts/install-deps --play

# The game alone: no GoogleTest, no Google Benchmark.
build-release: deps-play
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTWIRL_TESTS=OFF -DTWIRL_BENCH=OFF >/dev/null
	cmake --build build/release -j $(JOBS)

play: build-release
	./build/release/twirl $(ARGS)

# The game as a desktop application: the program, its menu entry, metainfo and icons under
# PREFIX (default /usr/local), below DESTDIR when given (a package's staging folder).
# `make uninstall` (with the same DESTDIR) takes away what the last `make install` put there.
PREFIX ?= /usr/local
install: build-release
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" cmake --build build/release --target uninstall

deps-web:
	@scripts/install-deps --web

# The browser version: build/web/ is a static folder any web server can serve.
build-web: deps deps-web
	JOBS=$(JOBS) web/build

WEB_PORT ?= 8080
web: build-web
	@echo "Twirl in the browser: http://localhost:$(WEB_PORT)/ (Ctrl+C stops the server)"
	@cd build/web && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 >/dev/null 2>&1

# deps installs Mesa, so the OpenGL ES tests must run here: one that finds no GL fails.
build-test: deps
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTWIRL_SANITIZE=ON -DTWIRL_REQUIRE_GL=ON >/dev/null
	cmake --build build/test -j $(JOBS)

# Also the browser build's tests: the scenarios under Node.js and the page in headless Chromium.
test: build-test build-web
	cmake -S . -B build/test -DTWIRL_WEB_BUILD=$(CURDIR)/build >/dev/null
	cd build/test && ctest --output-on-failure -j $(JOBS)

# The performance figures of docs/performance.md, on an optimised build.
bench: deps
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTWIRL_TESTS=OFF -DTWIRL_BENCH=ON >/dev/null
	cmake --build build/release -j $(JOBS)
	build/release/bench/twirl_bench --benchmark_counters_tabular=true
	build/release/bench/twirl_probe build/release/twirl bench/session.twirl
	bench/timedemo-table build/release
	bench/window-table build/release

# The browser build's figures (docs/performance.md): the main thread's time per frame in headless
# Chromium against a one-quad WebGL page, and the size of each of the page's files.
# BENCH_WEB_AGAINST=DIR measures another build of the page (an older one's build/web) in the same run.
bench-web: build-web
	node web/bench/page-bench.mjs build/web $(if $(BENCH_WEB_AGAINST),--against $(BENCH_WEB_AGAINST))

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
