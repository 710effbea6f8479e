# make test | make run | make bench   (SANITIZE=address,undefined or SANITIZE=thread)
# make install PREFIX=<dir>: the program, the two libraries, their headers and
# pkg-config files under <dir> (default /usr/local); make install-strip the
# same without debug information (the build's install/strip)
# make run WHAT=multiprojector ROLE=sender|receiver: the multi-projector demo host
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
SANITIZE ?=
CTEST_ARGS ?=
# CI builds with WERROR=ON: warnings in our own code fail the build.
WERROR ?= OFF
# Debug information of every target in RelWithDebInfo: -g1, line tables only
# (backtraces and the sanitizers' reports name file and line), the same
# machine code as -g in less compile time and half the disk; DEBUG_LEVEL=
# (empty) gives the build type's full -g for a debugger.
DEBUG_LEVEL ?= -g1

ifeq ($(strip $(SANITIZE)),)
BUILD_DIR ?= build
else
BUILD_DIR ?= build-$(subst $(comma),-,$(SANITIZE))
endif
comma := ,

# A fresh clone in another folder hits the same cache.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# The test programs share precompiled headers: ccache takes them only when
# told that their defines and time macros may be ignored, and the header
# built just before its users must not count as too new.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
# The normal, both sanitizer and the fuzz trees take about 0.9 GB of cache
# together (0.29, 0.33, 0.24 and 0.04 GB); the cache is the user's, shared by
# every clone and branch, and 10 GB keeps about ten such sets.
export CCACHE_MAXSIZE ?= 10G

FUZZ_SECONDS ?= 60
# make run: the application, or WHAT=multiprojector the multi-projector demo
# host in the ROLE sender or receiver.
WHAT ?=
ROLE ?= sender
PREFIX ?= /usr/local

.PHONY: all deps configure build test run bench fuzz install install-strip clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DNIMBO_SANITIZE=$(SANITIZE) -DNIMBO_WERROR=$(WERROR) -DNIMBO_DEBUG_LEVEL=$(DEBUG_LEVEL) \
	  > $(BUILD_DIR).configure.log 2>&1 \
	  || { cat $(BUILD_DIR).configure.log; exit 1; }

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@scripts/run-tests $(BUILD_DIR) $(JOBS) $(CTEST_ARGS)

run: build
ifeq ($(WHAT),multiprojector)
	@scripts/run-multiprojector $(BUILD_DIR) $(ROLE)
else ifeq ($(WHAT),)
	@scripts/run-app $(BUILD_DIR)
else
	@echo "make run: WHAT is multiprojector or nothing, not $(WHAT)" >&2; exit 2
endif

bench: build
	@scripts/run-bench $(BUILD_DIR)

install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

install-strip: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX) --strip

# Each fuzz target runs FUZZ_SECONDS under libFuzzer with ASan and UBSan (clang).
fuzz: deps
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DNIMBO_FUZZ=ON \
	  -DNIMBO_SANITIZE=address,undefined -DNIMBO_BUILD_BENCH=OFF > build-fuzz.configure.log 2>&1 \
	  || { cat build-fuzz.configure.log; exit 1; }
	@cmake --build build-fuzz -j $(JOBS) --target nimbo_fuzz_all
	@scripts/run-fuzz build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-* build*.configure.log
