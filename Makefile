# The two commands: `make run` opens the game, `make test` runs every test. Both install what is
# missing, configure and build first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test build deps configure clean bench golden fuzz sanitize package

# Extra package groups of tools/install-deps.sh; the targets that need one add it.
DEPS ?=
deps:
	@./tools/install-deps.sh $(DEPS)

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/piecefall $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# Google Benchmark comes only with this target; configure finds it once it is installed.
bench: DEPS += bench
bench: build
	./bench/run.sh $(BUILD)

# A Debian package of the game in $(BUILD) (CPack).
package: build
	@cmake --build $(BUILD) --target package

# The libFuzzer targets (clang) and the sanitizer build, each in a folder of its own.
fuzz: DEPS += fuzz
fuzz: deps
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DPIECEFALL_FUZZ=ON -DPIECEFALL_TESTS=OFF -DPIECEFALL_BENCH=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS)

sanitize: DEPS += sanitize
sanitize: deps
	@cmake -S . -B build-asan -G Ninja -DPIECEFALL_SANITIZE=ON -DPIECEFALL_BENCH=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS) --timeout 1200

# Re-records the shipped levels' golden replays and hashes after a deliberate physics change.
golden: build
	./tools/levels/golden.sh $(BUILD)

clean:
	rm -rf $(BUILD)
