# The two commands a user needs: `make run` and `make test`; `make install`
# (PREFIX, DESTDIR) puts kel, its manual and the example library in place.
BUILD   ?= build
JOBS    ?= $(shell nproc)
PREFIX  ?= /usr/local
DESTDIR ?=

# The builds below run make again through cmake: no directory messages.
MAKEFLAGS += --no-print-directory

.PHONY: all build configure kel run test asan-test bench install clean web serve test-web

all: build

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_EXTRA) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The interpreter alone, quietly: only errors reach the screen.
kel: configure
	@cmake --build $(BUILD) --target kel -j $(JOBS) >/dev/null

run: kel
	@cd library && $(abspath $(BUILD))/kel

install: kel
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" >/dev/null

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

asan-test:
	@$(MAKE) test BUILD=build-asan CMAKE_EXTRA=-DKEL_SANITIZE=ON

bench: build
	@$(BUILD)/kel_bench

# The interpreter in WebAssembly (emscripten): build-web/kel.js for node and
# the page's site in build-web/site; `make serve` shows it on localhost.
WEB ?= build-web
EMENV = NODE_PATH=/usr/share/nodejs
web:
	@web/install-tools.sh emscripten
	@$(EMENV) emcmake cmake -S . -B $(WEB) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@$(EMENV) cmake --build $(WEB) -j $(JOBS) >/dev/null

serve: web
	@python3 web/serve.py $(WEB)/site

test-web: web
	@python3 tests/transcript.py $(WEB)/kel.js tests/cases/*.t
	@web/test/run.sh $(WEB)

clean:
	rm -rf build build-asan build-faults build-plain build-web
