# User targets: `make demo`, `make test`. Developer targets: release, bench,
# fuzz, stress, cluster (see README.md, Development).
JOBS ?= $(shell nproc)
BUILD := build
RELEASE := build/release

.PHONY: all build test demo release bench fuzz stress cluster clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Debug -DRVQ_SANITIZE=ON

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 900

demo: build
	bash demo/run_demo.sh $(BUILD)

$(RELEASE)/CMakeCache.txt:
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DRVQ_SANITIZE=OFF -DRVQ_BENCH=ON

release: $(RELEASE)/CMakeCache.txt
	cmake --build $(RELEASE) -j $(JOBS)

bench: release
	bash bench/run_bench.sh $(RELEASE)

fuzz:
	bash tests/fuzz/run_fuzz.sh build/fuzz

stress: build
	RVQ_STRESS=1 ctest --test-dir $(BUILD) --output-on-failure -R 'Stress|Concurrency' --timeout 3600

# Two machines sharing a GlusterFS volume; needs root and /dev/fuse.
cluster: build
	bash tests/cluster/run_cluster.sh $(BUILD)

clean:
	rm -rf $(BUILD)
