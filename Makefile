# The two commands that matter: `make test` and `make run`.
JOBS ?= $(shell nproc)
ASAN_DIR := build/asan
RELEASE_DIR := build/release
TSAN_DIR := build/tsan

.PHONY: deps test tsan run bench release clean

deps:
	./scripts/install-deps.sh

test: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DYRB_SANITIZE=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS)

# The application tests under ThreadSanitizer; run it before landing a change
# to a measurement thread or to what it shares with the screens.
tsan: deps
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DYRB_TSAN=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target app_tests
	cd $(TSAN_DIR) && ctest --output-on-failure -j $(JOBS)

release: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DYRB_BUILD_TESTS=OFF -DYRB_BUILD_BENCH=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# On the simulated unit, whose project disk the 3D volume's benchmarks record
# their grid on; where the machine refuses the bench's namespaces (status 77)
# the program runs on the host, and those rows are skipped.
bench: release
	sim/bench --data $(RELEASE_DIR)/runtime/ -- $(RELEASE_DIR)/bench/yrb_bench; status=$$?; \
	if [ $$status -eq 77 ]; then $(RELEASE_DIR)/bench/yrb_bench; else exit $$status; fi

run: deps
	@./scripts/run-unit.sh

clean:
	rm -rf build
