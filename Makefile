# The two commands that matter: `make test` and `make run`.
JOBS ?= $(shell nproc)
# Many tests wait on the CU simulator's real time rather than work: twice as
# many run at once as there are build jobs.
TEST_JOBS ?= $(shell expr 2 \* $(JOBS))
ASAN_DIR := build/asan
RELEASE_DIR := build/release
TSAN_DIR := build/tsan
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 5

.PHONY: deps test tsan run run-clean bench soak release fuzz fuzz-smoke clean

deps:
	./scripts/install-deps.sh

# The build and the run of the tests are timed apart: both must stay well
# inside the CI's limit on two cores. The build compiles the benchmarks and
# the soak too, which it never runs, so that a change that breaks them
# fails here and not first at make release.
test: deps
	@set -e; start=$$(date +%s); \
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DYRB_SANITIZE=ON -DYRB_BUILD_BENCH=ON; \
	cmake --build $(ASAN_DIR) -j $(JOBS); \
	built=$$(date +%s); status=0; \
	(cd $(ASAN_DIR) && ctest --output-on-failure -j $(TEST_JOBS)) || status=$$?; \
	echo "make test: built in $$((built - start)) s, tests ran $$(($$(date +%s) - built)) s"; \
	exit $$status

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
# their grid on and the save path's row a 2D profile; where the machine
# refuses the bench's namespaces (status 77) the program runs on the host,
# and those rows are skipped.
bench: release
	sim/bench --data $(RELEASE_DIR)/runtime/ -- $(RELEASE_DIR)/bench/yrb_bench; status=$$?; \
	if [ $$status -eq 77 ]; then $(RELEASE_DIR)/bench/yrb_bench; else exit $$status; fi

# A recording of TRACES traces from the CU simulator at the CU's finest
# interval, on the simulated unit (bench/recording_soak.cpp); `make test` only
# compiles it.
# The project disk is sized for them: up to 2 KB a trace and a margin (a
# tmpfs takes memory only for what is written).
TRACES ?= 1000000
SOAK_DISK_MB ?= $(shell expr $(TRACES) / 512 + 64)
soak: release
	BENCH_PROJECT_DISK_MB=$(SOAK_DISK_MB) sim/bench --data $(RELEASE_DIR)/runtime/ -- \
	    $(RELEASE_DIR)/bench/yrb_recording_soak $(TRACES)

# The libFuzzer targets (clang), not part of `make test`.
fuzz:
	./scripts/install-deps.sh clang libclang-rt-14-dev
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	      -DYRB_BUILD_FUZZ=ON -DYRB_BUILD_TESTS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS from its start corpus in fuzz/corpus/.
fuzz-smoke: fuzz
	./scripts/fuzz-smoke $(FUZZ_DIR) $(FUZZ_SECONDS)

# The unit keeps its disks in $(RELEASE_DIR)/disks from one run to the next;
# run-clean starts it on fresh ones, as the first run does. The recipe's
# shell gives way to the script: a SIGTERM or SIGHUP to make's process group
# would end the shell at once, and make with it, while the run still ends;
# make waits for the script it started itself.
run: deps
	@JOBS=$(JOBS) exec ./scripts/run-unit.sh

run-clean:
	rm -rf $(RELEASE_DIR)/disks
	@exec $(MAKE) --no-print-directory run

clean:
	rm -rf build
