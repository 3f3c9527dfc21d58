# Two entry points: `make run` and `make test`. Both install what is missing,
# build in build/, and then run the program or every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test fuzz check-sanitizers bench package clean docs

all: build

deps:
	@tools/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD)/build.ninja ]; then \
	  cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOLVA_FUZZ=ON ; \
	fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@tools/run.sh $(BUILD)

test: build
	@tools/run-tests.sh $(BUILD)

# Every fuzz target for FUZZ_SECONDS each, FUZZ_JOBS at once (tests/fuzz).
FUZZ_SECONDS ?= 180
FUZZ_JOBS ?= 4
fuzz: build
	@tools/fuzz.sh $(BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# The tests again under the undefined-behaviour sanitizer, in build-sanitize/.
check-sanitizers: deps
	@tools/check-sanitizers.sh build-sanitize $(JOBS)

# The Debian package, nolva_VERSION_ARCH.deb, in build/: apt install ./build/nolva_*.deb
package: build
	cmake --build $(BUILD) --target package

bench: build
	@for b in $(BUILD)/bin/nolva-bench-*; do [ -x "$$b" ] && "$$b"; done; true

clean:
	rm -rf $(BUILD) build-sanitize

# The handbook, in build/docs/html (index.html); make build makes it too.
docs: configure
	cmake --build $(BUILD) --target docs
