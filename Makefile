# The two commands a user needs: `make run` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all build run test asan-test bench clean

all: build

build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_EXTRA) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@cd library && ../$(BUILD)/kel

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

asan-test:
	@$(MAKE) test BUILD=build-asan CMAKE_EXTRA=-DKEL_SANITIZE=ON

bench: build
	@$(BUILD)/kel_bench

clean:
	rm -rf build build-asan build-faults
