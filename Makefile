# The two commands: `make run` and `make test`. Both install what the machine lacks first.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all setup configure build run test bench deb clean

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

clean:
	rm -rf $(BUILD) $(DEB_BUILD)
