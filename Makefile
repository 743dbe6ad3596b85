# The two set-up commands: `make run` and `make test`. Everything installs what it needs first.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: all deps build run test asan fuzz bench format format-check audit-templates dist

all: build

deps:
	@scripts/install-deps test

build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	cmake --install build/release --prefix build/app >/dev/null
	@echo "Application folder: build/app"

run: build
	@scripts/run-app

test: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)
	ctest --preset dev -j $(JOBS)

asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

fuzz:
	@scripts/install-deps fuzz
	@scripts/run-fuzz $(FUZZ_SECONDS)

bench:
	@scripts/install-deps bench
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DOPTILOOM_BUILD_TESTS=OFF -DOPTILOOM_BUILD_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	cmake --install build/bench --prefix build/bench/app >/dev/null
	python3 bench/compare.py --build build/bench

# Lighthouse scores of every bundled template (not part of test: it needs chromium and npm).
audit-templates:
	@scripts/audit-templates

format:
	@scripts/install-deps format
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails, naming each place, when a C++ file is not as clang-format writes it.
format-check:
	@scripts/install-deps format
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# The release packages in build/dist: the portable archive from the release build of `make build` (reused as it is:
# configured the same way, it compiles nothing that is up to date), the Debian package from a second release build
# in the system layout. That one goes through ccache with paths taken relative to the checkout, so rebuilding it
# after a change costs only the changed files.
PACKAGE_CACHE = CCACHE_BASEDIR=$(CURDIR) CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
dist: build
	@scripts/install-deps dist
	$(PACKAGE_CACHE) cmake --preset package
	$(PACKAGE_CACHE) cmake --build --preset package -j $(JOBS)
	rm -rf build/dist
	cpack --config build/release/CPackConfig.cmake -B build/dist
	cpack --config build/package/CPackConfig.cmake -B build/dist
	rm -rf build/dist/_CPack_Packages
	@ls -l build/dist
