# SPDX-License-Identifier: GPL-3.0-or-later
# The two commands: `make run` and `make test`. Both install what the machine lacks first.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all setup configure build run test test-asan fuzz fuzz-build fuzz-long bench bench-gui soak deb dpkg debsrc clean

all: build

setup:
	@tools/bootstrap.sh

$(BUILD)/build.ninja: CMakeLists.txt | setup
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: setup $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD)

# The program reads route files by bare name from its working directory: start it in
# the sample data folder so route 12 loads with the default (empty) folder options.
run: build
	cd $(BUILD)/data && ../zelmora

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done
	tools/bench-import.py $(BUILD) --hostile

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (Debug); any
# report fails it. Leaks inside third-party libraries are suppressed in tests/lsan.supp,
# each by the function that leaks.
ASAN_BUILD ?= build-asan
SANITIZE = -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
test-asan: setup
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELMORA_BENCH=OFF \
	  "-DCMAKE_CXX_FLAGS=$(SANITIZE)" "-DCMAKE_EXE_LINKER_FLAGS=$(SANITIZE)"
	cmake --build $(ASAN_BUILD)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure

# Each libFuzzer target for FUZZ_SECONDS in one process (clang, address and undefined
# sanitizers), after a check that the harness fails a run on a planted fault.
# `make fuzz-long` shares FUZZ_LONG_SECONDS out among the targets, each fuzzed by
# FUZZ_JOBS processes (libFuzzer's -fork). Any crash, leak, sanitizer report, timeout or
# running out of memory fails either and leaves the input in build-fuzz/fuzz-artifacts/.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_LONG_SECONDS ?= 3600
FUZZ_JOBS ?= $(shell nproc)
fuzz-build:
	@tools/bootstrap.sh fuzz
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DZELMORA_FUZZ=ON -DZELMORA_TESTS=OFF -DZELMORA_BENCH=OFF
	cmake --build $(FUZZ_BUILD) --target fuzzers
	tests/fuzz/check-harness.sh $(FUZZ_BUILD)/fuzz-selftest/fuzz-selftest \
	  $(FUZZ_BUILD)/fuzz-selftest/fuzz-selftest-recover $(FUZZ_BUILD)/fuzz-selftest/work

fuzz: fuzz-build
	tests/fuzz/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-long: fuzz-build
	tests/fuzz/run-fuzzers.sh --jobs $(FUZZ_JOBS) --total $(FUZZ_BUILD) $(FUZZ_LONG_SECONDS)

# The whole program measured from outside under Xvfb, beside references of our own.
bench-gui: build
	tools/bench-gui.sh $(BUILD) 5

# Memory over a long run: 100,000 steps, 1,000 route settings, 1,000 announcements.
soak: build
	cd $(BUILD) && SDL_AUDIODRIVER=dummy ./bench/zelmora-soak data

# The Debian package: a release build of its own (no tests, no benchmarks) with Debian's
# compiler hardening, installed under /usr and packed by CPack into
# $(DEB_BUILD)/zelmora_<version>_<arch>.deb.
DEB_BUILD ?= build-deb
deb: setup
	DEB_BUILD_MAINT_OPTIONS=hardening=+bindnow; export DEB_BUILD_MAINT_OPTIONS; \
	CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	cmake -S . -B $(DEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DZELMORA_TESTS=OFF -DZELMORA_BENCH=OFF
	cmake --build $(DEB_BUILD)
	cd $(DEB_BUILD) && cpack -G DEB

# The same package through debian/ (debhelper): `make dpkg` builds the binary package,
# `make debsrc` the source package (.dsc and .tar.xz); dpkg-buildpackage puts them in the
# folder above this one. Each checks its result with lintian.
dpkg: setup
	dpkg-buildpackage -us -uc -b
	lintian --pedantic ../zelmora_$$(dpkg-parsechangelog -S Version)_$$(dpkg-architecture -qDEB_HOST_ARCH).changes

debsrc: setup
	dpkg-buildpackage -S -us -uc
	lintian --pedantic ../zelmora_$$(dpkg-parsechangelog -S Version).dsc

clean:
	rm -rf $(BUILD) $(DEB_BUILD)
