# make deps | build | run | test | bench
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test bench clean

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR)/release -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR)/release -j $(JOBS) --target velmora

run: build
	bash scripts/run-sample $(BUILD_DIR)/release

# The test build runs under AddressSanitizer and UndefinedBehaviorSanitizer.
test: deps
	cmake -S . -B $(BUILD_DIR)/test -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG="-g -O1"
	cmake --build $(BUILD_DIR)/test -j $(JOBS)
	cd $(BUILD_DIR)/test && SDL_AUDIODRIVER=dummy ctest -j $(JOBS) --output-on-failure --timeout 120
	bash scripts/run-fuzz $(BUILD_DIR)

bench: deps
	cmake -S . -B $(BUILD_DIR)/bench -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON
	cmake --build $(BUILD_DIR)/bench -j $(JOBS) --target $$(cmake --build $(BUILD_DIR)/bench --target help | sed -n 's/^\.\.\. \(bench_[a-z0-9_]*\).*/\1/p')
	for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf $(BUILD_DIR)
