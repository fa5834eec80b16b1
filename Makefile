# wobix: `make run` starts the demo, `make test` runs the whole suite; both
# install what they need first (scripts/install-deps). Plain `make` builds.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)
SECONDS ?= 60
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ifeq ($(CI),true)
CMAKE_FLAGS += -DWOBIX_WERROR=ON
endif

.PHONY: all deps build run preview test test-unit test-asan test-tsan fuzz fuzz-smoke bench soak windows clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-demo $(BUILD)/wobix

preview: build
	@scripts/preview $(BUILD)/wobix

test: deps
	@scripts/test-all

bench: build
	@scripts/bench

fuzz: deps
	@scripts/fuzz $(SECONDS)

soak: build
	@scripts/soak $(SECONDS)

windows:
	@scripts/install-deps windows
	@scripts/build-windows

clean:
	rm -rf build build-* out
