# User targets: `make demo`, `make test`, `make install`. Developer targets:
# release, bench, fuzz, stress, cluster, powercut, deb (see README.md,
# Development). Each first installs the Debian packages it lacks (.ci/install-packages).
JOBS ?= $(shell nproc)
BUILD := build
RELEASE := build/release
PREFIX ?= /usr/local
DESTDIR ?=
PACKAGES := bash .ci/install-packages

# configure DIR, CMAKE OPTIONS: a configure that failed leaves CMakeCache.txt
# but no Makefile; then the next make starts it afresh.
configure = test -f $(1)/Makefile || { rm -rf $(1)/CMakeCache.txt $(1)/CMakeFiles; \
	cmake -S . -B $(1) $(2); }
TEST_FLAVOUR := -DCMAKE_BUILD_TYPE=Debug -DRVQ_SANITIZE=ON -DRVQ_WERROR=ON
RELEASE_FLAVOUR := -DCMAKE_BUILD_TYPE=Release -DRVQ_SANITIZE=OFF -DRVQ_TESTS=OFF -DRVQ_WERROR=ON

.PHONY: all build test demo release install bench fuzz stress cluster powercut deb clean

all: build

build:
	@$(PACKAGES) tests
	@$(call configure,$(BUILD),$(TEST_FLAVOUR))
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 900

demo: build
	bash demo/run_demo.sh $(BUILD)

# The programs only: neither the test nor the benchmark libraries are needed.
release:
	@$(PACKAGES)
	@$(call configure,$(RELEASE),$(RELEASE_FLAVOUR))
	cmake --build $(RELEASE) -j $(JOBS)

install: release
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE) --prefix "$(PREFIX)"

# Switches the benchmarks on in the release build (run_bench.sh configures
# it); fails when a target is missed. BENCH_ARGS go to the benchmarks:
# --brief (each once, as CI runs them), --benchmark_filter=/JAM/ and the like.
BENCH_ARGS ?=
bench:
	@$(PACKAGES) bench
	JOBS=$(JOBS) bash bench/run_bench.sh $(RELEASE) $(BENCH_ARGS)

fuzz:
	@$(PACKAGES) fuzz
	JOBS=$(JOBS) bash tests/fuzz/run_fuzz.sh build/fuzz

stress: build
	RVQ_STRESS=1 ctest --test-dir $(BUILD) --output-on-failure -R 'Stress|Concurrency' --timeout 3600

# Two machines sharing a GlusterFS volume; needs root and /dev/fuse, and
# installs its packages itself once it knows it can run.
cluster: build
	bash tests/cluster/run_cluster.sh $(BUILD)

# Power cuts on ext4 and xfs in loop devices; needs root and loop devices,
# and installs its packages itself once it knows it can run.
powercut: build
	bash tests/powercut/run_powercut.sh $(BUILD)

clean:
	rm -rf $(BUILD)

# A Debian package of the programs (CPack), checked with lintian and, as
# root, installed, run and removed again (packaging/build_deb.sh).
deb:
	@$(PACKAGES) deb
	bash packaging/build_deb.sh build/deb
