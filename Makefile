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

test: dll linux
	ctest --preset linux -j $$(nproc)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
