# The two commands of the README: `make` and `make test`. Both install missing packages first.
.PHONY: all deps mingw-configure dll linux test sanitize lint bench clean format coverage

# Test runs and lint files at a time; builds take CMAKE_BUILD_PARALLEL_LEVEL from the environment.
JOBS ?= $(shell nproc)

all: deps dll demo
	@echo "built build/dist/KelmTarrow.asi and build/dist/KelmTarrow.ini"

deps:
	@tools/install-deps

# The Linux builds' tests run the mingw build's programs under Wine, so they configure it first.
mingw-configure: deps
	cmake --preset mingw >/dev/null

dll: mingw-configure
	cmake --build --preset mingw
	mkdir -p build/dist
	cp build/mingw/KelmTarrow.asi dist/KelmTarrow.ini build/dist/

# The demo: the shipped KelmTarrow.asi alone in a fresh game folder (so on its defaults), loaded by
# the stand-in ScriptHookRDR2.dll under Wine; the same ride is played first without it.
.PHONY: demo
WINE ?= /usr/lib/wine/wine64
WINEPREFIX ?= $(CURDIR)/build/wineprefix

$(WINEPREFIX)/system.reg:
	@echo "making the Wine prefix $(WINEPREFIX) (once, about ten seconds)"
	@WINEPREFIX=$(WINEPREFIX) WINEDEBUG=-all $(WINE) wineboot --init >/dev/null 2>&1; \
		WINEPREFIX=$(WINEPREFIX) $(dir $(WINE))wineserver -w

demo: dll $(WINEPREFIX)/system.reg
	rm -rf build/demo
	mkdir -p build/demo
	cp build/mingw/KelmTarrow.asi build/demo/
	cd build/demo && WINEPREFIX=$(WINEPREFIX) WINEDEBUG=-all $(WINE) ../mingw/tarrow-run.exe --compare demo

linux: mingw-configure
	cmake --preset linux >/dev/null
	cmake --build --preset linux

sanitize: mingw-configure
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize

# Every test, and again under AddressSanitizer and UndefinedBehaviorSanitizer: any report fails.
# Then the scenario fuzzer for 20 seconds, and the plugin's instructions per entity against their
# baseline.
test: dll linux sanitize bench-build playground scenario-fuzzer
	ctest --preset linux -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --preset sanitize -j $(JOBS) -E '^e2e'
	tools/scenario-fuzz/fuzz.sh --fuzzer build/fuzz/scenario_fuzzer --time 20 --work build/fuzz-work/scenario
	$(MAKE) --no-print-directory callgrind-check

# clang-tidy over every C++ file of the tree under every build that compiles it (the checks and why
# some are off: .clang-tidy), and no include up a floor (tools/include-floors.py). Any finding fails.
lint: deps
	JOBS=$(JOBS) tools/lint

# The settings reader against Wine's GetPrivateProfileIntA on COUNT random INI files from SEED (our
# side the sanitize build's), then under libFuzzer (the fuzz preset's clang build) for FUZZ_TIME
# seconds, and the scenario format and player as long. The files and the corpora stay in
# build/fuzz-work.
SEED ?= 1
COUNT ?= 1000
FUZZ_TIME ?= 60
.PHONY: fuzz fuzz-build scenario-fuzzer
fuzz-build: mingw-configure
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

# The scenario fuzzer alone, for make test.
scenario-fuzzer: mingw-configure
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz --target scenario_fuzzer

fuzz: dll sanitize fuzz-build
	tools/ini-fuzz/differential.sh --probe build/mingw/ini_probe.exe --tool build/sanitize/ini_fuzz \
		--seed $(SEED) --count $(COUNT) --work build/fuzz-work
	tools/ini-fuzz/libfuzzer.sh --fuzzer build/fuzz/reader_fuzzer --generator build/sanitize/ini_fuzz \
		--time $(FUZZ_TIME) --work build/fuzz-work
	tools/scenario-fuzz/fuzz.sh --fuzzer build/fuzz/scenario_fuzzer --time $(FUZZ_TIME) --work build/fuzz-work/scenario

# ---- the playground page: build/dist/Tarrow-playground.html, one file that works offline ----
.PHONY: playground
playground: deps
	cmake --preset wasm >/dev/null
	cmake --build --preset wasm
	mkdir -p build/dist
	cp build/wasm/Tarrow-playground.html build/dist/
# ---- end of the playground page ----

# The release zip, build/dist/KelmTarrow-<version>-win64.zip: the plugin, its INI, the guide and
# the playground page, each also beside it, and SHA256SUMS of them all (sha256sum -c SHA256SUMS in build/dist).
.PHONY: package reproducible sim
package: dll playground
	cmake --build --preset mingw --target release
	cp build/mingw/dist/* build/dist/

# The release built twice from fresh clones of the commit, in other folders at other times: the
# same bytes, dated by the commit, with no build path in it (about a minute).
reproducible: deps
	tools/release/reproducible.sh

# tarrow-sim on every example scenario: timelines, charts and maps in build/sim.
sim: linux
	mkdir -p build/sim
	for scenario in scenarios/*.scn; do \
		build/linux/tarrow-sim --no-progress --out build/sim "$$scenario" || exit 1; done

# The pictures in docs/: tarrow-sim's chart and map of town-and-trail.scn on the default settings
# (tarrow_sim.TarrowSimPictures.* fails while they are stale).
.PHONY: pictures
pictures: linux
	mkdir -p build/pictures
	build/linux/tarrow-sim --no-progress --out build/pictures scenarios/town-and-trail.scn
	cp build/pictures/town-and-trail-chart.svg build/pictures/town-and-trail-map.svg docs/

# The benchmark, in the bench preset's build (optimised, with line tables): the plugin's instructions
# per pass of every row under callgrind, then one timed run that prints the table with them and the
# summary line (about a minute and a half).
callgrind = bench/callgrind.py --bench build/bench/tarrow_bench
bench: bench-build playground-bench
	$(callgrind) count --out build/bench/callgrind.txt
	build/bench/tarrow_bench --instructions=build/bench/callgrind.txt

# ---- the playground page's speed: a ten-minute ride in Chromium against tarrow-sim, and its size ----
.PHONY: playground-bench
playground-bench: playground linux
	node tools/playground/bench/bench.js --page build/wasm/Tarrow-playground.html --sim build/linux/tarrow-sim
# ---- end of the playground page's speed ----

.PHONY: bench-build bench-baseline callgrind-check
bench-build: mingw-configure
	cmake --preset bench >/dev/null
	cmake --build --preset bench

# For a change that means to cost more: rewrites the committed counts, which its commit explains.
bench-baseline: bench-build
	$(callgrind) count --out bench/callgrind-baseline.txt

# One row per tracker, and the landmark test's: fails when one costs 2% more per entity than its
# baseline.
callgrind-check: bench-build
	$(callgrind) check --baseline bench/callgrind-baseline.txt --rows 'busy scene|street of signs'

# For a change that means the game to see other calls: rewrites the committed recording of one pass
# of each tracker and of the governor (tests/data/tracker_calls.txt), which its commit explains.
.PHONY: calls-baseline
calls-baseline: linux
	build/linux/tracker_calls --write tests/data/tracker_calls.txt

# For a change that means a scenario's report to read otherwise: rewrites the recording of every
# built-in scenario's report (tests/data/scenario_reports.txt, the Linux runner's `--compare NAME`),
# which its commit explains.
.PHONY: reports-baseline
reports-baseline: linux
	tests/e2e/scenario-reports.sh build/linux/tarrow_run_linux tests/data/scenario_reports.txt --write

# The soak: FRAMES frames of a random, moving world from SOAK_SEED with the whole plugin, every pass
# checked; it stops after SOAK_MINUTES whatever the count.
FRAMES ?= 1000000
SOAK_SEED ?= 1
SOAK_MINUTES ?= 30
.PHONY: soak
soak: linux
	build/linux/tarrow_soak --frames $(FRAMES) --seed $(SOAK_SEED) --minutes $(SOAK_MINUTES)

# Coverage: the Linux tests in the coverage preset's build (gcov's line counts), then gcovr's report
# per file and per line in build/coverage/ (index.html, summary.txt), the figures per folder
# (folders.txt), and every line of src/, player/ and tools/tarrow-check/ that no test runs against
# docs/uncovered.txt. CI runs it, so the list cannot go stale.
# The tests under Wine and in the browsers run other builds' programs, which gcov does not count.
# gcovr looks for counts in the coverage build only: the Wine prefix's z: drive is the whole disk.
coverage_skip = wine|^e2e\.|build_current|^playground\.(browser|firefox)$$|^version_resource
.PHONY: coverage
coverage: mingw-configure
	cmake --preset coverage >/dev/null
	cmake --build --preset coverage
	find build/coverage-build -name '*.gcda' -delete
	ctest --preset coverage -j $(JOBS) -E '$(coverage_skip)'
	rm -rf build/coverage
	mkdir -p build/coverage
	gcovr --root . --object-directory build/coverage-build --filter 'src/' --filter 'sim/' \
		--filter 'player/' --filter 'pictures/' --filter 'tools/' --exclude '.*/tests/' --print-summary \
		--html-details build/coverage/index.html --txt build/coverage/summary.txt \
		--json build/coverage/coverage.json build/coverage-build
	tools/coverage.py --json build/coverage/coverage.json --uncovered docs/uncovered.txt \
		--out build/coverage/folders.txt

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
