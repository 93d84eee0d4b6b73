# The two commands: `make run` and `make test`. Both install what the machine lacks first.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all setup configure build run test bench soak clean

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

# Memory over a long run: 100,000 steps, 1,000 route settings, 1,000 announcements.
soak: build
	cd $(BUILD) && SDL_AUDIODRIVER=dummy ./bench/zelmora-soak data

clean:
	rm -rf $(BUILD)
