# The two commands of the README: `make` and `make test`. Both install missing packages first.
.PHONY: all deps dll linux test sanitize lint bench clean format

# Test runs and lint files at a time; builds take CMAKE_BUILD_PARALLEL_LEVEL from the environment.
JOBS ?= $(shell nproc)

all: deps dll demo
	@echo "built build/dist/KelmTarrow.asi and build/dist/KelmTarrow.ini"

deps:
	@tools/install-deps

dll: deps
	cmake --preset mingw >/dev/null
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

linux: deps
	cmake --preset linux >/dev/null
	cmake --build --preset linux

sanitize: deps
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize

# Every test, and again under AddressSanitizer and UndefinedBehaviorSanitizer: any report fails.
test: dll linux sanitize
	ctest --preset linux -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --preset sanitize -j $(JOBS) -E '^e2e'

# clang-tidy over src/ and sim/ (the checks and why some are off: .clang-tidy). Any finding fails.
lint: deps
	JOBS=$(JOBS) tools/lint

# The settings reader against Wine's GetPrivateProfileIntA on COUNT random INI files from SEED, then
# under libFuzzer for FUZZ_TIME seconds.
SEED ?= 1
COUNT ?= 1000
FUZZ_TIME ?= 60
.PHONY: fuzz
fuzz: deps
	tools/ini-fuzz/differential.sh --seed $(SEED) --count $(COUNT) --work build/fuzz
	tools/ini-fuzz/libfuzzer.sh --time $(FUZZ_TIME) --work build/fuzz

# The release zip, build/dist/KelmTarrow-<version>-win64.zip: the plugin, its INI and the guide.
.PHONY: package sim
package: dll
	cmake --build --preset mingw --target package
	rm -rf build/dist/_CPack_Packages

# tarrow-sim on every example scenario: timelines, charts and maps in build/sim.
sim: linux
	mkdir -p build/sim
	for scenario in tools/tarrow-sim/scenarios/*.scn; do \
		build/linux/tarrow-sim --no-progress --out build/sim "$$scenario" || exit 1; done

# The benchmark: a release build of its own, then one run that prints the table (about a minute).
bench: deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build/bench --target tarrow_bench
	build/bench/tarrow_bench

# The soak: FRAMES frames of a random, moving world from SOAK_SEED with the whole plugin, every pass
# checked; it stops after SOAK_MINUTES whatever the count.
FRAMES ?= 1000000
SOAK_SEED ?= 1
SOAK_MINUTES ?= 30
.PHONY: soak
soak: linux
	build/linux/tarrow_soak --frames $(FRAMES) --seed $(SOAK_SEED) --minutes $(SOAK_MINUTES)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
