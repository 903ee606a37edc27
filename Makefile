# The two commands of the README: `make` and `make test`. Both install missing packages first.
.PHONY: all deps dll linux test sanitize clean format

all: deps dll
	@echo "built build/dist/KelmTarrow.asi and build/dist/KelmTarrow.ini"

deps:
	@tools/install-deps

dll: deps
	cmake --preset mingw >/dev/null
	cmake --build --preset mingw
	mkdir -p build/dist
	cp build/mingw/KelmTarrow.asi dist/KelmTarrow.ini build/dist/

linux: deps
	cmake --preset linux >/dev/null
	cmake --build --preset linux

sanitize: deps
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize

# Every test, and again under AddressSanitizer and UndefinedBehaviorSanitizer: any report fails.
test: dll linux sanitize
	ctest --preset linux -j $$(nproc)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --preset sanitize -j $$(nproc) -E '^e2e'

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
