# wobix: `make run` starts the demo, `make test` runs the whole suite; both
# install what they need first (scripts/install-deps). Plain `make` builds.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)
SECONDS ?= 60

.PHONY: all deps build run preview test test-unit test-asan test-tsan fuzz fuzz-smoke bench soak windows web web-deps clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake --preset default -B $(BUILD) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-demo $(BUILD)/wobix

preview: build
	@scripts/preview $(BUILD)/wobix

# The browser tests need emscripten and Chromium before the build is configured
# (scripts/test-all configures and builds).
test: web-deps
	@scripts/test-all

# The benchmarks include the web page's (bench_web), which needs the browser
# tools before the build is configured, as the tests do.
bench: web-deps
	@$(MAKE) --no-print-directory build
	@scripts/bench

fuzz: deps
	@scripts/fuzz $(SECONDS)

soak: build
	@scripts/soak $(SECONDS)

# The current greeting in data/ as a video for messengers.
.PHONY: video
video: build
	@mkdir -p build-video
	@$(BUILD)/greeting-video --force build-video/wobix.mp4

windows:
	@scripts/install-deps windows
	@scripts/build-windows

web-deps:
	@scripts/install-deps web

# build-web/wobix.html through CMake with emscripten's toolchain (cmake/web.cmake).
web: web-deps
	@scripts/build-web

# dist/: the Debian package, the Windows zip, the pages, the video and
# SHA256SUMS, all of the version in VERSION (docs/release.md).
.PHONY: release
release: deps
	@scripts/release

clean:
	rm -rf build build-* out dist
